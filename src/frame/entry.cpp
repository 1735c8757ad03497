// Process entry: brings the terminal up, runs the program, and on every way
// out puts the terminal back before anything is printed.
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>

#include "frame/main.h"
#include "platform/crt.h"
#include "platform/files.h"

int main() {
  // A file-size limit must fail the write, not kill the process.
  std::signal(SIGXFSZ, SIG_IGN);
  crt::Init();
  try {
    Main();
  } catch (const RuntimeError& e) {
    crt::Shutdown();
    std::fprintf(stderr, "Runtime error %d at %s.\n", e.Code, e.Place.c_str());
    return e.Code;
  } catch (const ProgramExit& e) {
    crt::Shutdown();
    return e.Code;
  } catch (const std::bad_alloc&) {
    crt::Shutdown();
    std::fprintf(stderr, "Runtime error 203 at heap.\n");
    return 203;
  } catch (const std::exception& e) {
    crt::Shutdown();
    std::fprintf(stderr, "Runtime error 217 at %s.\n", e.what());
    return 217;
  }
  crt::Shutdown();
  return 0;
}

// Process entry: brings the terminal up, runs the program, and on every way
// out puts the terminal back before anything is printed.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "frame/file_names.h"
#include "frame/main.h"
#include "platform/crt.h"
#include "platform/files.h"
#include "platform/signals.h"

namespace {

// A closed standard descriptor would be handed to the first file opened,
// and a report meant for the terminal would land in it.
void OccupyStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
}

// A second program on the same vocabulary would lose the first one's
// updates: it says so and touches nothing.
void RequireVocabularyToItself() {
  long holder = LockVocabulary(file_names::Vocabulary);
  if (holder == 0) return;
  if (holder > 0)
    std::fprintf(stderr, "zorva: %s is in use by another Zorva (process %ld).\n", file_names::Vocabulary, holder);
  else
    std::fprintf(stderr, "zorva: %s is in use by another Zorva.\n", file_names::Vocabulary);
  std::exit(1);
}

}  // namespace

int main() {
  OccupyStandardDescriptors();
  signals::Install();
  RequireVocabularyToItself();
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
  } catch (const signals::Interrupted& e) {
    crt::Shutdown();
    signals::EndBy(e.Signal);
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

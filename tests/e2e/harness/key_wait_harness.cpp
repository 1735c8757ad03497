// The terminal's key wait with a signal delivered between its last look at
// the signals and the wait itself (argv[1]: the signal's number; argv[2]:
// "key" to wait in ReadKey, "lock" to wait for a lock another process holds
// on the file argv[3]). Ends as the program does: the terminal restored,
// then by the signal.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/crt.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "platform/term/wait_hook.h"

namespace {

int toRaise = 0;

void RaiseOnce() {
  if (toRaise == 0) return;
  const int sig = toRaise;
  toRaise = 0;
  ::raise(sig);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SIGNAL key|lock [FILE]\n", argv[0]);
    return 2;
  }
  toRaise = static_cast<int>(std::strtol(argv[1], nullptr, 10));
  const std::string what = argv[2];
  try {
    signals::Install();
    crt::Session terminal;
    crt::Write("waiting");
    crt::Present();
    if (what == "key") {
      term_hooks::BeforeKeyWait = RaiseOnce;
      crt::ReadKey();
    } else if (argc > 3) {
      // The lock is held by the test; the signal comes once the wait has begun.
      ::alarm(1);
      AppendLine(argv[3], "line");
    }
  } catch (const signals::Interrupted& e) {
    signals::EndBy(e.Signal);
  } catch (const RuntimeError& e) {
    std::fprintf(stderr, "Runtime error %d at %s.\n", e.Code, e.Place.c_str());
    return e.Code;
  }
  return 0;
}

// Signals that ask the program to end (interrupt, quit, terminate, hang-up)
// only set a flag; the program ends the orderly way at the next place that
// checks it: every wait for input and every block of file work.
#pragma once

namespace signals {

// Thrown by Check: unwinds to the entry point like a run-time error, so
// that a replacement in progress is discarded and the terminal restored;
// the entry point then ends the process by that signal.
struct Interrupted {
  int Signal;
};

// Installs the handlers; called once at start, before anything else.
void Install();
// The signal that asked the program to end, or 0.
int Pending();
// Throws Interrupted when a signal is pending, unless it is postponed.
void Check();
// While one lives, Check throws nothing: a signal stays pending for the
// first check after the last one has gone. For the little work that has to
// be done before the program may end.
class Postponed {
 public:
  Postponed();
  ~Postponed();
  Postponed(const Postponed&) = delete;
  Postponed& operator=(const Postponed&) = delete;
};
// Ends the process by `signal` with its default action, as if the program
// had never caught it.
[[noreturn]] void EndBy(int signal);

}  // namespace signals

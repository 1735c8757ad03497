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
// A descriptor that becomes readable when a signal that asks to end (or
// any other that a wait must notice) arrives, so that a wait that polls it
// beside its own descriptors ends at once, also when the signal came just
// after the last check; -1 where there is none. Its bytes mean nothing.
int WakeFd();
// Makes WakeFd readable; safe in a signal handler.
void WakeFromHandler();
// Waits up to `ms` milliseconds for WakeFd to become readable, then
// checks (see Check). For a wait that cannot poll its own descriptor.
void Nap(int ms);

// Ends the process by `signal` with its default action, as if the program
// had never caught it.
[[noreturn]] void EndBy(int signal);

}  // namespace signals

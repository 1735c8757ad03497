// Between the Windows back ends: the console's control events (Ctrl+C,
// Ctrl+Break, the console closing) as the signals of signals.h.
#pragma once

#include <windows.h>

namespace winsignals {

// Set once an event has asked the program to end, so that a wait can wait
// for it with its other handles; none before signals::Install.
HANDLE EndRequested();

// While a child program runs, Ctrl+C and Ctrl+Break are the child's. The
// console hands such a key to every program on it, each on a thread of its
// own and in no set order, so one that ended the child may come here a
// moment after the child has gone: for a second after its end they are
// still the child's.
void ChildStarted();
void ChildEnded();

}  // namespace winsignals

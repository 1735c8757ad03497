// Work run in a forked child process, as a separate run of the program
// would run it (POSIX only).
#pragma once

#include <functional>

namespace child {

// Exit codes of the child besides a run-time error's number.
constexpr int Refused = 200;         // an orderly end (ProgramExit), or a refusal waiting for a key
constexpr int OtherException = 202;  // anything but a run-time error: a defect
constexpr int EndedBySignal = 203;   // the orderly end a signal asks for

// Runs `work` in a child and waits for it: 0 for success, the run-time
// error's number, one of the codes above, the exit code of a child that
// ended itself (a kill or a power cut of faulty_os), or 1000 + the signal.
// `calls`, if given, receives faulty_os::Calls() as the work ended.
int Run(const std::function<void()>& work, long* calls = nullptr);

}  // namespace child

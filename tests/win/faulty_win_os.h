// The Win32 calls under the Windows file layer, as the tests link them:
// passed on to the system, except that one chosen call can be made to fail
// with a chosen error, or the process ended there as a kill would end it;
// and every call is written to a log, so that a test can see their order.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace faulty_win_os {

enum class Mode {
  Off,   // every call passed on
  Fail,  // the Nth call fails with the given error; the others pass
  Kill,  // the process ends at once before the Nth call (exit code KillExit)
};

constexpr int KillExit = 213;

// Counts calls (and starts a new log) from now on; call `n` (1-based) meets `mode`.
void Arm(Mode mode, long n, DWORD error = 0);
void Disarm();
long Calls();
bool Fired();

// The calls since the last Arm, one line each: the call's name and the file
// names it was given (their last part), as "create T.TMP", "write T.TMP",
// "flush T.TMP", "close T.TMP", "move T.TMP T.TXT 9" (with the flags),
// "delete T.TMP".
std::vector<std::string> Log();

}  // namespace faulty_win_os

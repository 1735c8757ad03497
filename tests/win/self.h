// The Windows tests run parts of themselves as programs of their own: a
// second program that holds the vocabulary's lock, a program killed in the
// middle of a replacement. zorva_win_tests.exe --child NAME ARGS... runs the
// part registered as NAME and exits with its result.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace self {

using Part = int (*)(const std::vector<std::string>& args);

// Registers a part at start-up: static self::Register r("name", Fn);
struct Register {
  Register(const char* name, Part part);
};

// Runs a part from main; -1 when there is no part of that name.
int RunPart(const std::string& name, const std::vector<std::string>& args);

// Starts this program as the part `name` with `args`, in the current
// directory; the process (the caller closes it) or nullptr.
HANDLE Start(const std::string& name, const std::vector<std::string>& args);
// Starts it and waits for its end: its exit code, or -1.
int Run(const std::string& name, const std::vector<std::string>& args);

}  // namespace self

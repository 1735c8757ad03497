// What the tests need of the system beyond the program's own platform
// headers, in one version per system: os_helpers_posix.cpp here,
// tests/win/os_helpers_win.cpp for Windows.
#pragma once

#include <string>

void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);

// A program at `path` that appends its name and arguments, "NAME [arg]
// [arg]", as one line to calls.txt in its working directory; then it runs
// `extra`, shell commands (POSIX only).
void MakeFakeProgram(const std::string& path, const std::string& extra = "");
// The same, and it keeps a copy of the file its first argument names in
// shown.txt.
void MakeShowingProgram(const std::string& path);

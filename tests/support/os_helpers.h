// What the tests need of the system beyond the program's own platform
// headers, in one version per system: os_helpers_posix.cpp here,
// tests/win/os_helpers_win.cpp for Windows.
#pragma once

#include <string>

void SetEnv(const std::string& name, const std::string& value);
void UnsetEnv(const std::string& name);

// True when a file without write permission refuses this process's writes:
// not so for root on POSIX (whose tests of such files take other ways),
// always so for the read-only attribute of Windows.
bool ReadOnlyFilesBindUs();

// A program at `path` that appends its name and arguments, "NAME [arg]
// [arg]", as one line to calls.txt in its working directory; then it runs
// `extra`, shell commands (POSIX only).
void MakeFakeProgram(const std::string& path, const std::string& extra = "");
// The same, and it keeps a copy of the file its first argument names in
// shown.txt.
void MakeShowingProgram(const std::string& path);

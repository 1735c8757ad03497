// The process as a whole: readied first thing at start, and what --help says
// of the things that differ from one system to another.
#pragma once

#include <string>
#include <string_view>

namespace process {

// Readies the process before anything else runs. No data file may take the
// place of standard input, output or error (a report meant for the terminal
// would land in it), and a write or a drive that the system refuses fails
// as an error number (files.h) instead of ending the process or asking the
// user at a prompt of the system's own.
void Prepare();

// Lines of --help, each ending in a line end: what the screen needs; the
// keys the terminal or console itself serves; the environment variables
// read; where the manual is (empty where there is none).
struct HelpLines {
  std::string_view Screen;
  std::string_view Keys;
  std::string_view Environment;
  std::string_view Manual;
};
const HelpLines& Help();

// Makes `dir` the current directory, as if the program had been started
// there; 0 or the DOS error (2 for a folder that is not there, 3 for a
// missing folder on the way).
int ChangeDirectory(const char* dir);

// `name` as from the root: one relative to the current directory has that
// directory's name before it; nothing is resolved, no link followed. Empty
// where the current directory's name cannot be had.
std::string AbsoluteName(const std::string& name);

// Standard output takes bytes as they are: no line end is turned into
// another on the way (Windows' text mode would write CR CR LF).
void BinaryStandardOutput();

// Whether text for the user's terminal may hold any Unicode character in
// UTF-8 (a UTF-8 locale; on Windows a console set to code page 65001).
bool TextOutputIsUtf8();

}  // namespace process

// The environment, the search path and child programs.
//
// Children are started without a shell: the program file and its arguments
// go to the system as they are (a vector, or on Windows one command line
// quoted so that the child reads the same words back), so nothing in an
// argument or a variable can change what runs. While a child runs it owns
// the terminal.
//
// Names and values are bytes; on Windows they are read and given as UTF-8
// (the program's own names are ASCII, the same in either).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace programs {

// The value of a variable of the program's own environment; none when unset.
std::optional<std::string> GetEnv(std::string_view name);

// True when `path` names something that exists, is not a directory, and may
// be run by this process.
bool IsRunnable(std::string_view path);

// Search of `pathList` for `name` by this system's rule: the first entry
// whose candidate is runnable, as formed (relative if the entry was). The
// current directory is searched only where the list names it. No list, or
// nothing found: an empty result.
//   POSIX: entries separated by ":"; a candidate is the entry, "/" unless it
//   ends in one, and the name; an empty entry or "." is the current directory.
//   Windows: entries separated by ";" (one in double quotes taken without
//   them); a candidate is the entry, a backslash unless it ends in ":" or a
//   backslash, and the name; "." is the current directory, an empty entry
//   names none; names match in any letter case, as the system's do.
std::string SearchPath(std::string_view name, std::optional<std::string_view> pathList);

// A name with a directory part ("/"; on Windows also a backslash or a drive)
// is taken as it stands, if runnable; any other name is looked for on PATH.
// Empty when there is nothing to run.
std::string FindProgram(std::string_view name);

// Words of a command held in a variable such as EDITOR: split on blanks and
// tabs, with no quoting and no shell.
std::vector<std::string> SplitWords(std::string_view command);

// Changes to the program's environment for one child only: variables set
// ("NAME=value") and variables removed ("NAME").
struct ChildEnvironment {
  std::vector<std::string> Set;
  std::vector<std::string> Unset;
};

// Runs argv[0] (a path) with the arguments argv[1..], the environment passed
// on (with `changes` made), and waits until it ends. The terminal is handed
// to the child for the time it runs; the terminal's interrupt and quit keys
// are the child's then. Returns the child's exit status, 128 + the signal
// that ended it, or -1 when it could not be started. SIGTERM or SIGHUP while
// the child runs is passed on to it; once the child has ended (or been
// killed after a short grace), the program ends too: signals::Interrupted is
// thrown, as it is when an ending signal was pending before the call.
// On Windows the console's Ctrl+C and Ctrl+Break are the child's while it
// runs; a closing console ends the wait at once and the program with it,
// while a child with windows of its own (Notepad) stays open with the
// learner's work. An exit code too large for an int comes back as 255.
int RunChild(const std::vector<std::string>& argv, const ChildEnvironment& changes = {});

// True when the machine has the locale `name` and its character set is UTF-8.
// Windows programs take no locale from the environment: false there.
bool IsUtf8Locale(std::string_view name);

// The user's own tools that stand in where no NOTEPAD.EXE or EXPLORER.EXE is
// found. None where those are the system's own programs (Windows).
struct StandIns {
  // Variables that may hold an editor command, tried in order, then the
  // editors tried by name.
  std::vector<std::string> EditorVariables;
  std::vector<std::string> Editors;
  // The variable that may hold browser commands (none: ""), then the
  // browsers tried by name; each is given the address.
  std::string BrowserVariable;
  std::vector<std::string> Browsers;
  // The stand-in editors work in UTF-8 with LF line ends: they are given a
  // copy of the text file in that form.
  bool EditorsNeedUtf8Copy = false;
};
const StandIns& StandInPrograms();

}  // namespace programs

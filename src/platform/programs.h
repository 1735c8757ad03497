// The environment, the search path and child programs.
//
// Children are started without a shell: the program file and its arguments
// go to the kernel as a vector, so nothing in an argument or a variable can
// change what runs. While a child runs it owns the terminal.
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

// POSIX search of `pathList` (":"-separated) for `name`: the first entry
// whose candidate is runnable, as formed (relative if the entry was). An
// empty entry or "." is the current directory, which is searched only where
// the list names it. No list, or nothing found: an empty result.
std::string SearchPath(std::string_view name, std::optional<std::string_view> pathList);

// A name with a "/" is taken as it stands, if runnable; any other name is
// looked for on PATH. Empty when there is nothing to run.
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
int RunChild(const std::vector<std::string>& argv, const ChildEnvironment& changes = {});

// True when the machine has the locale `name` and its character set is UTF-8.
bool IsUtf8Locale(std::string_view name);

}  // namespace programs

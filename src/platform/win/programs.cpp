// The environment, the search path and child programs on Windows. A child
// gets one command line, quoted so that the C run-time and
// CommandLineToArgvW read the same words back; no shell is involved.
#include "platform/programs.h"

#include <windows.h>

#include <algorithm>
#include <climits>

#include "platform/crt.h"
#include "platform/signals.h"
#include "platform/win/ctrl_events.h"
#include "platform/win/wide.h"

using winfiles::Narrow;
using winfiles::Wide;

namespace programs {

std::optional<std::string> GetEnv(std::string_view name) {
  const std::wstring w = Wide(name);
  SetLastError(ERROR_SUCCESS);
  DWORD n = GetEnvironmentVariableW(w.c_str(), nullptr, 0);
  if (n == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(w.c_str(), value.data(), n);
  value.resize(n);
  return Narrow(value);
}

bool IsRunnable(std::string_view path) {
  if (path.empty()) return false;
  const DWORD a = GetFileAttributesW(Wide(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

std::string SearchPath(std::string_view name, std::optional<std::string_view> pathList) {
  if (name.empty() || !pathList || pathList->empty()) return {};
  std::string_view rest = *pathList;
  for (;;) {
    const size_t semicolon = rest.find(';');
    std::string_view entry = rest.substr(0, semicolon);
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') entry = entry.substr(1, entry.size() - 2);
    // An empty entry would make "\NAME", the root of the drive, which no
    // one means; it names no directory.
    if (!entry.empty()) {
      std::string candidate(entry);
      if (candidate.back() != ':' && candidate.back() != '\\') candidate += '\\';
      candidate += name;
      if (IsRunnable(candidate)) return candidate;
    }
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  return {};
}

std::string FindProgram(std::string_view name) {
  if (name.empty()) return {};
  if (name.find_first_of("/\\:") != std::string_view::npos) return IsRunnable(name) ? std::string(name) : std::string();
  std::optional<std::string> path = GetEnv("PATH");
  if (!path) return SearchPath(name, std::nullopt);
  return SearchPath(name, std::string_view(*path));
}

namespace {

// One argument as the C run-time reads it back: quoted when it holds a blank
// or a quote (or is empty), a quote inside escaped, and the backslashes
// before a quote (also the closing one) doubled.
std::wstring QuoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      ++i;
      ++backslashes;
    }
    if (i == arg.size()) {
      out.append(backslashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    out += arg[i];
  }
  out += L'"';
  return out;
}

// The program's own name is read up to the next blank or closing quote,
// without escapes; a path cannot hold a quote.
std::wstring QuoteProgram(const std::wstring& path) {
  if (path.find_first_of(L" \t") == std::wstring::npos) return path;
  return L"\"" + path + L"\"";
}

std::wstring CommandLineFor(const std::vector<std::string>& argv) {
  std::wstring line = QuoteProgram(Wide(argv[0]));
  for (size_t i = 1; i < argv.size(); ++i) {
    line += L' ';
    line += QuoteArgument(Wide(argv[i]));
  }
  return line;
}

bool SameName(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// The name of NAME=value; entries such as "=C:=C:\dir" keep their first "=".
std::wstring_view NameOf(std::wstring_view entry) { return entry.substr(0, entry.find(L'=', 1)); }

// The program's environment with `changes` made, as the block CreateProcessW
// takes: NAME=value strings sorted by name without regard to case, each
// ended by a nul, and one more nul.
std::wstring EnvironmentBlock(const ChildEnvironment& changes) {
  std::vector<std::wstring> set, unset;
  for (const auto& s : changes.Set) set.push_back(Wide(s));
  for (const auto& u : changes.Unset) unset.push_back(Wide(u));
  auto changed = [&](std::wstring_view name) {
    for (const auto& u : unset)
      if (SameName(u, name)) return true;
    for (const auto& s : set)
      if (SameName(NameOf(s), name)) return true;
    return false;
  };
  std::vector<std::wstring> entries;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* e = block; *e != L'\0'; e += wcslen(e) + 1)
      if (!changed(NameOf(e))) entries.emplace_back(e);
    FreeEnvironmentStringsW(block);
  }
  for (const auto& s : set) entries.push_back(s);
  std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
    const std::wstring_view na = NameOf(a), nb = NameOf(b);
    return CompareStringOrdinal(na.data(), static_cast<int>(na.size()), nb.data(), static_cast<int>(nb.size()),
                                TRUE) == CSTR_LESS_THAN;
  });
  std::wstring out;
  for (const auto& e : entries) {
    out += e;
    out += L'\0';
  }
  if (entries.empty()) out += L'\0';
  out += L'\0';
  return out;
}

// While a child runs, Ctrl+C and Ctrl+Break at the console are its business.
struct ChildRunning {
  ChildRunning() { winsignals::ChildStarted(); }
  ~ChildRunning() { winsignals::ChildEnded(); }
  ChildRunning(const ChildRunning&) = delete;
  ChildRunning& operator=(const ChildRunning&) = delete;
};

}  // namespace

int RunChild(const std::vector<std::string>& argv, const ChildEnvironment& changes) {
  if (argv.empty() || argv[0].empty()) return -1;
  // A program asked to end starts nothing more.
  signals::Check();
  const std::wstring program = Wide(argv[0]);
  std::wstring full(32768, L'\0');
  const DWORD n = GetFullPathNameW(program.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n == 0 || n >= full.size()) return -1;
  full.resize(n);
  std::wstring commandLine = CommandLineFor(argv);
  const bool ownEnvironment = !changes.Set.empty() || !changes.Unset.empty();
  std::wstring environment = ownEnvironment ? EnvironmentBlock(changes) : std::wstring();

  int result = -1;
  {
    ChildRunning quiet;
    crt::SuspendForChild();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(full.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                       ownEnvironment ? environment.data() : nullptr, nullptr, &si, &pi)) {
      CloseHandle(pi.hThread);
      // An end asked for meanwhile (the console closing) ends the wait; the
      // child is left to its own end.
      HANDLE waits[2] = {pi.hProcess, winsignals::EndRequested()};
      const DWORD count = waits[1] != nullptr ? 2 : 1;
      DWORD code = 0;
      if (WaitForMultipleObjects(count, waits, FALSE, INFINITE) == WAIT_OBJECT_0 &&
          GetExitCodeProcess(pi.hProcess, &code)) {
        result = code > static_cast<DWORD>(INT_MAX) ? 255 : static_cast<int>(code);
      }
      CloseHandle(pi.hProcess);
    }
  }
  // An end asked for while the child ran ends the program too, before the
  // screen comes back; the console session restores the console on the way out.
  signals::Check();
  crt::ResumeAfterChild();
  return result;
}

bool IsUtf8Locale(std::string_view) { return false; }

// The system's own NOTEPAD.EXE and EXPLORER.EXE are the programs looked for;
// nothing stands in for them.
const StandIns& StandInPrograms() {
  static const StandIns none{};
  return none;
}

}  // namespace programs

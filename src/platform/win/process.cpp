#include "platform/process.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/win/dos_errors.h"
#include "platform/win/wide.h"

namespace process {

// A file call on a drive without a disk, or a write-protected one, fails
// with its error number instead of the system asking the user in a window.
// The standard handles need nothing: files are handles of their own there.
void Prepare() { SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

int ChangeDirectory(const char* dir) {
  if (SetCurrentDirectoryW(winfiles::Wide(dir).c_str())) return 0;
  return winfiles::DosErrorFromWindows(GetLastError());
}

std::string AbsoluteName(const std::string& name) {
  const std::wstring wide = winfiles::Wide(name);
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return {};
    if (n < full.size()) {
      full.resize(n);
      return winfiles::Narrow(full);
    }
    full.resize(n);
  }
}

void BinaryStandardOutput() {
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
}

bool TextOutputIsUtf8() { return GetConsoleOutputCP() == CP_UTF8; }

const HelpLines& Help() {
  static const HelpLines lines{
      "Its screen needs a console window of 80x25; its texts are in Spanish.\n",
      "  Ctrl+C   ends Zorva\n",
      "  PATH             where NOTEPAD.EXE and EXPLORER.EXE are found\n",
      ""};
  return lines;
}

}  // namespace process

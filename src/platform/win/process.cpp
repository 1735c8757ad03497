#include "platform/process.h"

#include <windows.h>

namespace process {

// A file call on a drive without a disk, or a write-protected one, fails
// with its error number instead of the system asking the user in a window.
// The standard handles need nothing: files are handles of their own there.
void Prepare() { SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

const HelpLines& Help() {
  static const HelpLines lines{
      "Its screen needs a console window of 80x25; its texts are in Spanish.\n",
      "  Ctrl+C   ends Zorva\n",
      "  PATH             where NOTEPAD.EXE and EXPLORER.EXE are found\n",
      ""};
  return lines;
}

}  // namespace process

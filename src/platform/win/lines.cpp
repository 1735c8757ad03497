// Lines on the standard handles. A console is read and written in UTF-16
// (ReadConsoleW, WriteConsoleW), so that any character reaches it whatever
// its code page; a redirection carries UTF-8 bytes.
#include "platform/lines.h"

#include <windows.h>

#include "platform/errors.h"
#include "platform/signals.h"
#include "platform/win/ctrl_events.h"
#include "platform/win/wide.h"

namespace {

bool IsConsole(HANDLE h) {
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

void WriteAll(DWORD which, std::string_view bytes, const char* place) {
  HANDLE h = GetStdHandle(which);
  if (IsConsole(h)) {
    const std::wstring wide = winfiles::Wide(bytes);
    std::wstring_view rest = wide;
    while (!rest.empty()) {
      DWORD done = 0;
      if (!WriteConsoleW(h, rest.data(), static_cast<DWORD>(rest.size()), &done, nullptr) || done == 0)
        RunError(dos_error::WriteFailed, place);
      rest.remove_prefix(done);
    }
    return;
  }
  while (!bytes.empty()) {
    DWORD done = 0;
    if (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) || done == 0)
      RunError(dos_error::WriteFailed, place);
    bytes.remove_prefix(done);
  }
}

// Waits until a key is pressed at the console or an ending event has come
// (which throws). The console's line editing then runs in ReadConsoleW,
// which not every console breaks off for Ctrl+C: a Ctrl+C at the prompt
// ends the wait here instead. Other records (focus, mouse, size) are dropped.
void WaitForKey(HANDLE in) {
  for (;;) {
    HANDLE waits[2] = {in, winsignals::EndRequested()};
    const DWORD count = waits[1] != nullptr ? 2 : 1;
    const DWORD woke = WaitForMultipleObjects(count, waits, FALSE, INFINITE);
    signals::Check();
    if (woke != WAIT_OBJECT_0) return;  // an event that cannot end the program now
    INPUT_RECORD records[64];
    DWORD got = 0;
    if (!PeekConsoleInputW(in, records, 64, &got)) return;
    for (DWORD i = 0; i < got; ++i)
      if (records[i].EventType == KEY_EVENT && records[i].Event.KeyEvent.bKeyDown) return;
    ReadConsoleInputW(in, records, got, &got);
  }
}

}  // namespace

namespace lines {

bool ReadMore(std::string& into) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (IsConsole(in)) {
    WaitForKey(in);
    wchar_t buf[1024];
    DWORD got = 0;
    const bool read = ReadConsoleW(in, buf, 1024, &got, nullptr) != 0;
    const DWORD err = read ? 0 : GetLastError();
    if (!read || got == 0) {
      // Ctrl+C or Ctrl+Break breaks the read, maybe before its handler has
      // run on its own thread and set the flag.
      if (HANDLE end = winsignals::EndRequested()) WaitForSingleObject(end, 200);
      signals::Check();
      if (!read && err != ERROR_OPERATION_ABORTED) RunError(dos_error::HardwareFailure, "read standard input");
      return !read;
    }
    signals::Check();
    std::wstring_view text(buf, got);
    // Ctrl+Z at the start of a line is the console's end of input.
    if (text.front() == L'\x1a') return false;
    into += winfiles::Narrow(text);
    return true;
  }
  char buf[4096];
  DWORD got = 0;
  if (!ReadFile(in, buf, sizeof buf, &got, nullptr)) {
    const DWORD err = GetLastError();
    if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return false;
    RunError(dos_error::ShortRead, "read standard input");
  }
  if (got == 0) return false;
  into.append(buf, got);
  return true;
}

void Start() {}

Encoding OutputEncoding() { return Encoding::Utf8; }

bool OnTerminal() { return IsConsole(GetStdHandle(STD_INPUT_HANDLE)) && IsConsole(GetStdHandle(STD_OUTPUT_HANDLE)); }

void Write(std::string_view bytes) { WriteAll(STD_OUTPUT_HANDLE, bytes, "write standard output"); }
void Error(std::string_view bytes) { WriteAll(STD_ERROR_HANDLE, bytes, "write standard error"); }

}  // namespace lines

// Puts a mouse click into the console of a running program, as the console
// would deliver one: inject_click NAME COLUMN ROW [move], with the program's
// executable name and a 0-based screen cell. Without "move" the pointer moves
// there and the left button goes down and up; with it, the pointer only moves.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

DWORD FindProcess(const char* name) {
  wchar_t wanted[MAX_PATH];
  if (MultiByteToWideChar(CP_UTF8, 0, name, -1, wanted, MAX_PATH) == 0) return 0;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W pe;
  pe.dwSize = sizeof pe;
  DWORD found = 0;
  for (BOOL more = Process32FirstW(snap, &pe); more; more = Process32NextW(snap, &pe))
    if (_wcsicmp(pe.szExeFile, wanted) == 0) found = pe.th32ProcessID;
  CloseHandle(snap);
  return found;
}

INPUT_RECORD MouseRecord(COORD at, DWORD buttons, DWORD flags) {
  INPUT_RECORD r{};
  r.EventType = MOUSE_EVENT;
  r.Event.MouseEvent.dwMousePosition = at;
  r.Event.MouseEvent.dwButtonState = buttons;
  r.Event.MouseEvent.dwEventFlags = flags;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s NAME COLUMN ROW [move]\n", argv[0]);
    return 2;
  }
  const bool moveOnly = argc > 4 && std::strcmp(argv[4], "move") == 0;
  const DWORD pid = FindProcess(argv[1]);
  if (pid == 0) {
    std::fprintf(stderr, "inject_click: no process %s\n", argv[1]);
    return 3;
  }
  FreeConsole();
  if (!AttachConsole(pid)) {
    std::fprintf(stderr, "inject_click: cannot attach to the console of %lu (error %lu)\n", pid, GetLastError());
    return 4;
  }
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "inject_click: the console cannot be opened (error %lu)\n", GetLastError());
    return 5;
  }
  // Screen cells count from the top-left of the visible window of the active buffer.
  CONSOLE_SCREEN_BUFFER_INFO info;
  SHORT left = 0, top = 0;
  if (GetConsoleScreenBufferInfo(out, &info)) {
    left = info.srWindow.Left;
    top = info.srWindow.Top;
  }
  const COORD at{static_cast<SHORT>(left + std::atoi(argv[2])), static_cast<SHORT>(top + std::atoi(argv[3]))};
  INPUT_RECORD records[3] = {MouseRecord(at, 0, MOUSE_MOVED), MouseRecord(at, FROM_LEFT_1ST_BUTTON_PRESSED, 0),
                             MouseRecord(at, 0, 0)};
  const DWORD count = moveOnly ? 1 : 3;
  DWORD written = 0;
  if (!WriteConsoleInputW(in, records, count, &written) || written != count) {
    std::fprintf(stderr, "inject_click: the records were not taken (error %lu)\n", GetLastError());
    return 6;
  }
  return 0;
}

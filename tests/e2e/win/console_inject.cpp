// Puts input into the console of a running program, as the console would
// deliver it, or writes over what the console shows:
//
//   console_inject NAME click COLUMN ROW   pointer to the cell, left button down and up
//   console_inject NAME move COLUMN ROW    pointer to the cell
//   console_inject NAME resize             a buffer-size event, for the current size
//   console_inject NAME scribble COLUMN ROW TEXT   TEXT written into the shown buffer
//   console_inject NAME type TEXT          TEXT as typed characters (down and up each), all at once
//
// NAME is the program's executable name; cells are 0-based screen cells.
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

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

HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

int Usage(const char* self) {
  std::fprintf(stderr, "usage: %s NAME click|move COLUMN ROW | resize | scribble COLUMN ROW TEXT | type TEXT\n",
               self);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage(argv[0]);
  const std::string action = argv[2];
  const bool withCell = action == "click" || action == "move" || action == "scribble";
  if ((withCell && argc < 5) || (action == "scribble" && argc < 6) || (action == "type" && argc < 4) ||
      (!withCell && action != "resize" && action != "type"))
    return Usage(argv[0]);
  const DWORD pid = FindProcess(argv[1]);
  if (pid == 0) {
    std::fprintf(stderr, "console_inject: no process %s\n", argv[1]);
    return 3;
  }
  FreeConsole();
  if (!AttachConsole(pid)) {
    std::fprintf(stderr, "console_inject: cannot attach to the console of %lu (error %lu)\n", pid, GetLastError());
    return 4;
  }
  HANDLE in = OpenConsole(L"CONIN$");
  HANDLE out = OpenConsole(L"CONOUT$");  // the buffer the console shows
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(out, &info)) {
    std::fprintf(stderr, "console_inject: the console cannot be opened (error %lu)\n", GetLastError());
    return 5;
  }
  // Screen cells count from the top-left of the shown window.
  const COORD at = withCell ? COORD{static_cast<SHORT>(info.srWindow.Left + std::atoi(argv[3])),
                                    static_cast<SHORT>(info.srWindow.Top + std::atoi(argv[4]))}
                            : COORD{0, 0};
  if (action == "scribble") {
    std::vector<wchar_t> text(std::strlen(argv[5]) + 1);
    const int n = MultiByteToWideChar(CP_UTF8, 0, argv[5], -1, text.data(), static_cast<int>(text.size()));
    DWORD written = 0;
    if (n <= 1 || !WriteConsoleOutputCharacterW(out, text.data(), static_cast<DWORD>(n - 1), at, &written)) {
      std::fprintf(stderr, "console_inject: nothing written (error %lu)\n", GetLastError());
      return 6;
    }
    return 0;
  }
  std::vector<INPUT_RECORD> records;
  if (action == "type") {
    // The text as the system was given it: argv holds it in the ANSI code
    // page, where accents apart from their letters do not survive.
    int wargc = 0;
    LPWSTR* wargv = CommandLineToArgvW(GetCommandLineW(), &wargc);
    if (wargv == nullptr || wargc < 4) return Usage(argv[0]);
    const std::wstring text = wargv[3];
    LocalFree(wargv);
    for (size_t i = 0; i < text.size(); ++i) {
      for (BOOL down : {TRUE, FALSE}) {
        INPUT_RECORD r{};
        r.EventType = KEY_EVENT;
        r.Event.KeyEvent.bKeyDown = down;
        r.Event.KeyEvent.wRepeatCount = 1;
        r.Event.KeyEvent.uChar.UnicodeChar = text[i];
        records.push_back(r);
      }
    }
  } else if (action == "resize") {
    INPUT_RECORD r{};
    r.EventType = WINDOW_BUFFER_SIZE_EVENT;
    r.Event.WindowBufferSizeEvent.dwSize = info.dwSize;
    records.push_back(r);
  } else {
    records.push_back(MouseRecord(at, 0, MOUSE_MOVED));
    if (action == "click") {
      records.push_back(MouseRecord(at, FROM_LEFT_1ST_BUTTON_PRESSED, 0));
      records.push_back(MouseRecord(at, 0, 0));
    }
  }
  DWORD written = 0;
  const DWORD count = static_cast<DWORD>(records.size());
  if (!WriteConsoleInputW(in, records.data(), count, &written) || written != count) {
    std::fprintf(stderr, "console_inject: the records were not taken (error %lu)\n", GetLastError());
    return 6;
  }
  return 0;
}

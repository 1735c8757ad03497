// The Windows console back end: the cell buffer painted into a screen buffer
// of the program's own, keys and mouse from the console's input records.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/bios_cursor.h"
#include "platform/crt.h"
#include "platform/errors.h"
#include "platform/key_queue.h"
#include "platform/mouse.h"
#include "platform/signals.h"
#include "platform/win/console_codes.h"
#include "platform/win/ctrl_events.h"

// The decoders name the console's constants themselves; they must agree.
static_assert(wincon::vk::Back == VK_BACK && wincon::vk::Tab == VK_TAB && wincon::vk::Return == VK_RETURN &&
              wincon::vk::Menu == VK_MENU && wincon::vk::Escape == VK_ESCAPE && wincon::vk::Prior == VK_PRIOR &&
              wincon::vk::Next == VK_NEXT && wincon::vk::End == VK_END && wincon::vk::Home == VK_HOME &&
              wincon::vk::Left == VK_LEFT && wincon::vk::Up == VK_UP && wincon::vk::Right == VK_RIGHT &&
              wincon::vk::Down == VK_DOWN && wincon::vk::Insert == VK_INSERT && wincon::vk::Delete == VK_DELETE &&
              wincon::vk::F1 == VK_F1 && wincon::vk::F10 == VK_F10 && wincon::vk::F11 == VK_F11 &&
              wincon::vk::F12 == VK_F12);
static_assert(wincon::ctl::RightAlt == RIGHT_ALT_PRESSED && wincon::ctl::LeftAlt == LEFT_ALT_PRESSED &&
              wincon::ctl::RightCtrl == RIGHT_CTRL_PRESSED && wincon::ctl::LeftCtrl == LEFT_CTRL_PRESSED &&
              wincon::ctl::Shift == SHIFT_PRESSED && wincon::ctl::Enhanced == ENHANCED_KEY);
static_assert(wincon::mouse_flag::Moved == MOUSE_MOVED && wincon::mouse_flag::DoubleClick == DOUBLE_CLICK &&
              wincon::mouse_flag::Wheeled == MOUSE_WHEELED && wincon::mouse_flag::HWheeled == MOUSE_HWHEELED);
static_assert(FOREGROUND_BLUE == 1 && FOREGROUND_GREEN == 2 && FOREGROUND_RED == 4 && FOREGROUND_INTENSITY == 8 &&
                  BACKGROUND_BLUE == 0x10 && BACKGROUND_RED == 0x40,
              "PC attribute bits are the console's");

namespace {

bool active = false;
HANDLE input = INVALID_HANDLE_VALUE;
HANDLE userScreen = INVALID_HANDLE_VALUE;  // the screen buffer shown before the run
HANDLE ownScreen = INVALID_HANDLE_VALUE;
DWORD userInputMode = 0;
DWORD runInputMode = 0;

KeyQueue keyBuffer;
std::deque<mouse::Event> mouseQueue;
wincon::MouseTracker tracker;
bool mouseRunning = false;

uint16_t cursorShape = 0x0607;
bool cursorPainted = false;
uint16_t paintedShape = 0;

// What the console shows, so that a paint writes only the rows that changed.
crt::Cell painted[crt::ScreenRows][crt::ScreenCols];
bool fullRepaint = true;
COORD origin{0, 0};  // the buffer cell of screen cell (1, 1)
COORD paintedSize{0, 0};

void Paint() {
  if (!active) return;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(ownScreen, &info)) return;
  const COORD newOrigin{info.srWindow.Left, info.srWindow.Top};
  if (newOrigin.X != origin.X || newOrigin.Y != origin.Y || info.dwSize.X != paintedSize.X ||
      info.dwSize.Y != paintedSize.Y) {
    fullRepaint = true;
  }
  origin = newOrigin;
  if (fullRepaint) {
    // A console larger than the screen shows it at the top left, on black beyond.
    DWORD done;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    FillConsoleOutputCharacterW(ownScreen, L' ', cells, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(ownScreen, 0x07, cells, COORD{0, 0}, &done);
    paintedSize = info.dwSize;
  }
  int first = crt::ScreenRows, last = -1;
  for (int r = 0; r < crt::ScreenRows; ++r) {
    const bool same = !fullRepaint && std::memcmp(painted[r], &crt::CellAt(1, r + 1), sizeof painted[r]) == 0;
    if (same) continue;
    if (first > r) first = r;
    last = r;
  }
  if (last >= first) {
    static CHAR_INFO cells[crt::ScreenRows * crt::ScreenCols];
    for (int r = first; r <= last; ++r) {
      for (int c = 0; c < crt::ScreenCols; ++c) {
        const crt::Cell& cell = crt::CellAt(c + 1, r + 1);
        const wincon::ConsoleCell out = wincon::ToConsoleCell(cell);
        CHAR_INFO& ci = cells[(r - first) * crt::ScreenCols + c];
        ci.Char.UnicodeChar = static_cast<WCHAR>(out.Char);
        ci.Attributes = out.Attributes;
        painted[r][c] = cell;
      }
    }
    // The console clips the region to its buffer: a smaller one shows what fits.
    SMALL_RECT region{origin.X, static_cast<SHORT>(origin.Y + first), static_cast<SHORT>(origin.X + crt::ScreenCols - 1),
                      static_cast<SHORT>(origin.Y + last)};
    WriteConsoleOutputW(ownScreen, cells, COORD{crt::ScreenCols, static_cast<SHORT>(last - first + 1)}, COORD{0, 0},
                        &region);
  }
  fullRepaint = false;
  const COORD cursor{static_cast<SHORT>(origin.X + crt::CursorCol() - 1),
                     static_cast<SHORT>(origin.Y + crt::CursorRow() - 1)};
  if (cursor.X < info.dwSize.X && cursor.Y < info.dwSize.Y) SetConsoleCursorPosition(ownScreen, cursor);
  if (!cursorPainted || paintedShape != cursorShape) {
    const wincon::CursorInfo look = wincon::CursorFromShape(cursorShape);
    CONSOLE_CURSOR_INFO ci{look.Size, look.Visible ? TRUE : FALSE};
    SetConsoleCursorInfo(ownScreen, &ci);
    paintedShape = cursorShape;
    cursorPainted = true;
  }
}

void TakeRecord(const INPUT_RECORD& r) {
  switch (r.EventType) {
    case KEY_EVENT: {
      const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
      wincon::KeyRecord key;
      key.Down = k.bKeyDown != FALSE;
      key.Repeat = k.wRepeatCount;
      key.VirtualKey = k.wVirtualKeyCode;
      key.ScanCode = k.wVirtualScanCode;
      key.Char = static_cast<char16_t>(k.uChar.UnicodeChar);
      key.Control = k.dwControlKeyState;
      const std::string codes = wincon::FromKeyRecord(key);
      // A character typed (not an editing key, not a release): an accent
      // after its unread letter joins it.
      if (key.Down && key.Char >= 0x20 && key.Char != 0x7F && (key.Char < 0xD800 || key.Char > 0xDFFF) &&
          key.Repeat <= 1)
        keyBuffer.PushChar(key.Char, codes);
      else
        keyBuffer.Push(codes);
      break;
    }
    case MOUSE_EVENT: {
      const MOUSE_EVENT_RECORD& m = r.Event.MouseEvent;
      wincon::MouseRecord rec;
      rec.X = m.dwMousePosition.X;
      rec.Y = m.dwMousePosition.Y;
      rec.Buttons = m.dwButtonState;
      rec.Flags = m.dwEventFlags;
      // The pointer is followed even while events are off, so that the first
      // event after a start is no stale move.
      for (const auto& e : wincon::FromMouseRecord(rec, origin.X, origin.Y, tracker))
        if (mouseRunning) mouseQueue.push_back(e);
      break;
    }
    case WINDOW_BUFFER_SIZE_EVENT:
      fullRepaint = true;
      Paint();
      break;
    default: break;  // focus and menu events
  }
}

// Reads the input records that are there, waiting for one when `wait`;
// false when there was none.
bool Pump(bool wait) {
  if (!active) return false;
  // An ending signal is served at every wait: it unwinds the program.
  signals::Check();
  if (wait) {
    // Input or an end asked for (Ctrl+C, the console closing) wakes the wait.
    HANDLE waits[2] = {input, winsignals::EndRequested()};
    const DWORD count = waits[1] != nullptr ? 2 : 1;
    const DWORD woke = WaitForMultipleObjects(count, waits, FALSE, INFINITE);
    signals::Check();
    if (woke != WAIT_OBJECT_0) RunError(dos_error::HardwareFailure, "read keyboard");
  } else {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input, &waiting)) RunError(dos_error::HardwareFailure, "read keyboard");
    if (waiting == 0) return false;
  }
  INPUT_RECORD records[64];
  DWORD got = 0;
  if (!ReadConsoleInputW(input, records, 64, &got)) RunError(dos_error::HardwareFailure, "read keyboard");
  for (DWORD i = 0; i < got; ++i) TakeRecord(records[i]);
  return got > 0;
}

void DrainWaiting() {
  while (Pump(false)) {
  }
}

HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

void CloseIfOpen(HANDLE& h) {
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  h = INVALID_HANDLE_VALUE;
}

// Input as the run needs it: records for keys, mouse and resizes; quick edit
// off, so that a click reaches the program instead of starting a selection;
// Ctrl+C still the console's.
DWORD RunInputMode(DWORD userMode) {
  return ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT | ENABLE_EXTENDED_FLAGS |
         (userMode & ENABLE_INSERT_MODE);
}

// The user's input modes; quick edit and insert mode take effect only with
// the extended flag.
DWORD UserInputMode() {
  const DWORD extended = ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE;
  return userInputMode | ((userInputMode & extended) != 0 ? ENABLE_EXTENDED_FLAGS : 0);
}

[[noreturn]] void Refuse(const char* message) {
  CloseIfOpen(input);
  CloseIfOpen(userScreen);
  std::fputs(message, stderr);
  throw ProgramExit{1};
}

}  // namespace

namespace crt {

void Init() {
  if (active) return;
  ResetConsole();
  // The console itself, whatever the standard handles were redirected to.
  input = OpenConsole(L"CONIN$");
  userScreen = OpenConsole(L"CONOUT$");
  if (input == INVALID_HANDLE_VALUE || userScreen == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &userInputMode))
    Refuse("zorva: needs a console; 'zorva --plain' reads and writes lines.\n");
  ownScreen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (ownScreen == INVALID_HANDLE_VALUE) Refuse("zorva: cannot open a screen of its own on this console.\n");
  CONSOLE_CURSOR_INFO ci;
  if (GetConsoleCursorInfo(userScreen, &ci)) cursorShape = wincon::ShapeFromCursor({ci.dwSize, ci.bVisible != FALSE});
  cursorPainted = false;
  runInputMode = RunInputMode(userInputMode);
  SetConsoleMode(input, runInputMode);
  SetConsoleActiveScreenBuffer(ownScreen);
  active = true;
  fullRepaint = true;
}

void Shutdown() {
  if (!active) return;
  active = false;
  mouseRunning = false;
  SetConsoleMode(input, UserInputMode());
  SetConsoleActiveScreenBuffer(userScreen);
  // A request answered after the switch: the console has made it before the
  // program can end (a console that draws on a terminal, as wine's, may
  // otherwise leave the program's screen up).
  CONSOLE_SCREEN_BUFFER_INFO shown;
  GetConsoleScreenBufferInfo(userScreen, &shown);
  CloseIfOpen(ownScreen);
  CloseIfOpen(userScreen);
  CloseIfOpen(input);
}

bool KeyPressed() {
  if (keyBuffer.Empty()) DrainWaiting();
  return !keyBuffer.Empty();
}

uint8_t ReadKey() {
  while (keyBuffer.Empty()) {
    Paint();
    if (!Pump(true) && !active) RunError(dos_error::FileNotOpen, "read keyboard");
  }
  // What is waiting already comes in too, so that an accent pasted after
  // its letter finds the letter still unread.
  DrainWaiting();
  return keyBuffer.Pop();
}

void WaitForInput() {
  if (!keyBuffer.Empty() || !mouseQueue.empty()) return;
  DrainWaiting();
  if (!keyBuffer.Empty() || !mouseQueue.empty()) return;
  Paint();
  while (keyBuffer.Empty() && mouseQueue.empty()) {
    if (!Pump(true) && !active) RunError(dos_error::FileNotOpen, "read keyboard");
  }
}

void Present() { Paint(); }

// The user's own screen and input modes while a child runs, then ours again.
void SuspendForChild() {
  if (!active) return;
  mouseRunning = false;
  SetConsoleMode(input, UserInputMode());
  SetConsoleActiveScreenBuffer(userScreen);
}

void ResumeAfterChild() {
  if (!active) return;
  SetConsoleMode(input, runInputMode);
  SetConsoleActiveScreenBuffer(ownScreen);
  keyBuffer.Clear();
  mouseQueue.clear();
  fullRepaint = true;
  cursorPainted = false;
  Paint();
}

// A child is given the console itself, which it inherits.
int ChildTerminal() { return -1; }

}  // namespace crt

namespace mouse {

void Start() {
  if (!active) return;
  mouseRunning = true;
}

void Stop() {
  mouseRunning = false;
  mouseQueue.clear();
}

// The console draws its own pointer.
void Show() {}
void Hide() {}

Event Next() {
  if (mouseQueue.empty()) DrainWaiting();
  if (mouseQueue.empty()) return Event{};
  Event e = mouseQueue.front();
  mouseQueue.pop_front();
  return e;
}

}  // namespace mouse

namespace bios {

uint16_t ReadCursorShape() { return cursorShape; }
void SetCursorShape(uint16_t shape) { cursorShape = shape; }

}  // namespace bios

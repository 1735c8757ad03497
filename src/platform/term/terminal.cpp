// The terminal back end: ncursesw paints the cell buffer and decodes keys and
// mouse reports into the DOS codes the program reads.
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>

#include "platform/bios_cursor.h"
#include "platform/clock.h"
#include "platform/cp850.h"
#include "platform/crt.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/mouse.h"
#include "platform/signals.h"

namespace {

constexpr uint16_t TerminalOwnShape = 0xFFFF;  // whatever the terminal showed at start

bool active = false;
SCREEN* screenHandle = nullptr;
std::deque<uint8_t> keyBuffer;
std::deque<mouse::Event> mouseQueue;
int lastMouseCol = -1, lastMouseRow = -1;
bool mouseRunning = false;
uint16_t cursorShape = TerminalOwnShape;
uint16_t paintedShape = TerminalOwnShape;
bool fullRepaint = true;
int pairMode = 0;  // 16: 16 colours; 8: 8 colours and bold; 0: no colour

// Escape strings kept ready for the signal handler, which may only write().
std::string exitSequence;
struct termios shellModes;
bool haveShellModes = false;

constexpr const char* MotionOn = "\033[?1003h";
constexpr const char* MotionOff = "\033[?1003l";

void RawWrite(const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(STDOUT_FILENO, s, n);
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}
void RawWrite(const std::string& s) { RawWrite(s.data(), s.size()); }

std::string Cap(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

std::string CursorStyle(int style) {
  const char* ss = tigetstr(const_cast<char*>("Ss"));
  if (ss == nullptr || ss == reinterpret_cast<char*>(-1)) return {};
  return tiparm(ss, style);
}

// PC colour number to ANSI colour number.
short AnsiColor(int pc) {
  static const short map[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  return map[pc & 7];
}

int PairFor(int fg, int bg) {
  if (pairMode == 16) return 1 + bg * 16 + fg;
  if (pairMode == 8) return bg * 8 + (fg & 7);  // (0,0) stays pair 0, black on black by default
  return 0;
}

void SetupColors() {
  pairMode = 0;
  if (!has_colors() || start_color() == ERR) return;
  if (COLORS >= 16 && COLOR_PAIRS >= 129) {
    pairMode = 16;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 16; ++fg)
        init_pair(static_cast<short>(PairFor(fg, bg)), static_cast<short>(AnsiColor(fg) + (fg >= 8 ? 8 : 0)),
                  AnsiColor(bg));
  } else if (COLOR_PAIRS >= 64) {
    pairMode = 8;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 8; ++fg)
        if (PairFor(fg, bg) != 0) init_pair(static_cast<short>(PairFor(fg, bg)), AnsiColor(fg), AnsiColor(bg));
  }
}

void ApplyCursorShape() {
  if (cursorShape == paintedShape) return;
  if (cursorShape == TerminalOwnShape) {
    curs_set(1);
    RawWrite(Cap("Se"));
  } else if ((cursorShape >> 8) & 0x20) {
    curs_set(0);
  } else {
    curs_set(1);
    // Scan lines near the bottom of the cell read as an underline, others as a block.
    int start = (cursorShape >> 8) & 0x1F;
    RawWrite(CursorStyle(start >= 4 ? 3 : 1));
  }
  paintedShape = cursorShape;
}

void Paint() {
  if (!active) return;
  if (fullRepaint) {
    clearok(curscr, TRUE);
    fullRepaint = false;
  }
  int rows = LINES < crt::ScreenRows ? LINES : crt::ScreenRows;
  int cols = COLS < crt::ScreenCols ? COLS : crt::ScreenCols;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const crt::Cell& cell = crt::CellAt(c + 1, r + 1);
      int fg = cell.Attr & 0x0F, bg = (cell.Attr >> 4) & 0x07;
      wchar_t wc[2] = {static_cast<wchar_t>(Cp850DisplayChar(cell.Ch)), 0};
      attr_t a = A_NORMAL;
      if (pairMode == 8 && fg >= 8) a |= A_BOLD;
      cchar_t cc;
      setcchar(&cc, wc, a, static_cast<short>(PairFor(fg, bg)), nullptr);
      mvadd_wch(r, c, &cc);
    }
  }
  int cr = crt::CursorRow() - 1, cc = crt::CursorCol() - 1;
  if (cr < LINES && cc < COLS) move(cr, cc);
  refresh();
  ApplyCursorShape();
}

void PushKeys(const std::string& codes) {
  for (char c : codes) keyBuffer.push_back(static_cast<uint8_t>(c));
}

void TakeMouse() {
  MEVENT me;
  while (getmouse(&me) == OK) {
    for (const auto& e : keys::FromMouse(me.bstate, me.x, me.y, lastMouseCol, lastMouseRow))
      if (mouseRunning) mouseQueue.push_back(e);
  }
}

void TakeKeyCode(wint_t ch) {
  if (ch == KEY_MOUSE) {
    TakeMouse();
  } else if (ch == KEY_RESIZE) {
    fullRepaint = true;
    Paint();
  } else {
    PushKeys(keys::FromKeyCode(static_cast<int>(ch)));
  }
}

// An Esc that ncurses returned as a character: either the Esc key or the
// start of a sequence the terminfo entry does not know (Ctrl+Left under
// screen, Alt with a letter), whose rest is already waiting. Such a sequence
// is dropped whole, so that it never reads as Esc and quits.
void TakeEscape() {
  std::u32string after;
  for (;;) {
    // ncurses waited ESCDELAY after the Esc already; a sequence's later bytes
    // get the same grace.
    timeout(after.empty() ? 0 : 25);
    wint_t ch;
    int r = get_wch(&ch);
    if (r == ERR) {
      if (after.empty()) PushKeys(std::string(1, '\x1b'));
      return;
    }
    if (r == KEY_CODE_YES) {
      // A key ncurses did know follows: the Esc stood alone, or ended a broken sequence.
      if (after.empty()) PushKeys(std::string(1, '\x1b'));
      TakeKeyCode(ch);
      return;
    }
    after.push_back(static_cast<char32_t>(ch));
    switch (keys::ClassifyEscape(after)) {
      case keys::EscapeTail::Esc:
        PushKeys(std::string(1, '\x1b'));
        unget_wch(static_cast<wchar_t>(ch));  // a second Esc is a key of its own
        return;
      case keys::EscapeTail::Complete: return;
      case keys::EscapeTail::NeedMore: break;
    }
  }
}

// Reads one input from the terminal, waiting for it when `wait`; false when
// there was none.
bool Pump(bool wait) {
  if (!active) return false;
  timeout(wait ? -1 : 0);
  wint_t ch;
  int r = get_wch(&ch);
  if (r == ERR) {
    signals::Check();
    // A blocking read only fails for a signal or a terminal that is gone.
    struct pollfd in{STDIN_FILENO, POLLIN, 0};
    if (wait && ::poll(&in, 1, 0) >= 0 && (in.revents & (POLLHUP | POLLERR | POLLNVAL)))
      RunError(dos_error::HardwareFailure, "read keyboard");
    return false;
  }
  if (r == KEY_CODE_YES) {
    TakeKeyCode(ch);
  } else if (ch == 27) {
    TakeEscape();
  } else {
    PushKeys(keys::FromChar(static_cast<char32_t>(ch)));
  }
  return true;
}

void DrainWaiting() {
  while (Pump(false)) {
  }
}

void EnsureUtf8Locale() {
  std::setlocale(LC_ALL, "");
  const char* cs = nl_langinfo(CODESET);
  if (cs == nullptr || std::strcmp(cs, "UTF-8") != 0) {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "en_US.UTF-8");
  }
}

}  // namespace

namespace crt {

void Init() {
  ResetConsole();
  EnsureUtf8Locale();
  haveShellModes = tcgetattr(STDIN_FILENO, &shellModes) == 0;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "zorva: needs a terminal.\n");
    std::exit(1);
  }
  set_escdelay(25);
  screenHandle = newterm(nullptr, stdout, stdin);
  if (screenHandle == nullptr) {
    std::fprintf(stderr, "zorva: this terminal is not supported (TERM=%s).\n",
                 std::getenv("TERM") ? std::getenv("TERM") : "");
    std::exit(1);
  }
  set_term(screenHandle);
  active = true;
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  for (const auto& s : keys::ExtraSequences()) {
    if (key_defined(s.Sequence) == 0) define_key(s.Sequence, s.KeyCode);
  }
  SetupColors();
  // What any way out must send: mouse off, cursor style and visibility back,
  // the normal screen back.
  exitSequence = std::string(MotionOff) + "\033[?1006l\033[?1000l" + Cap("Se") + Cap("cnorm") + Cap("rmcup") +
                 Cap("sgr0");
  fullRepaint = true;
}

void Shutdown() {
  if (!active) return;
  RawWrite(MotionOff);
  mousemask(0, nullptr);
  mouseRunning = false;
  if (paintedShape != TerminalOwnShape) RawWrite(Cap("Se"));
  curs_set(1);
  endwin();
  active = false;
  delscreen(screenHandle);
  screenHandle = nullptr;
  std::fflush(stdout);
}

bool KeyPressed() {
  if (keyBuffer.empty()) DrainWaiting();
  return !keyBuffer.empty();
}

uint8_t ReadKey() {
  while (keyBuffer.empty()) {
    Paint();
    if (!Pump(true) && !active) RunError(dos_error::FileNotOpen, "read keyboard");
  }
  uint8_t k = keyBuffer.front();
  keyBuffer.pop_front();
  return k;
}

void WaitForInput() {
  if (!keyBuffer.empty() || !mouseQueue.empty()) return;
  DrainWaiting();
  if (!keyBuffer.empty() || !mouseQueue.empty()) return;
  Paint();
  while (keyBuffer.empty() && mouseQueue.empty()) {
    if (!Pump(true)) {
      if (!active) RunError(dos_error::FileNotOpen, "read keyboard");
    }
  }
}

void Present() { Paint(); }

void SuspendForChild() {
  if (!active) return;
  RawWrite(MotionOff);
  mousemask(0, nullptr);
  mouseRunning = false;
  def_prog_mode();
  endwin();
  RawWrite(Cap("Se"));
  paintedShape = TerminalOwnShape;
}

void ResumeAfterChild() {
  if (!active) return;
  reset_prog_mode();
  fullRepaint = true;
  keyBuffer.clear();
  mouseQueue.clear();
  Paint();
}

}  // namespace crt

namespace mouse {

void Start() {
  if (!active) return;
  mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
  mouseinterval(0);
  // mousemask turns on clicks only; pointer motion is asked for here.
  RawWrite(MotionOn);
  mouseRunning = true;
}

void Stop() {
  if (!active) return;
  RawWrite(MotionOff);
  mousemask(0, nullptr);
  mouseRunning = false;
  mouseQueue.clear();
}

// The terminal draws its own pointer.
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

namespace clock_service {

Date Today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday};
}

}  // namespace clock_service

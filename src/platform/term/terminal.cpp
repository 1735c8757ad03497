// The terminal back end: ncursesw paints the cell buffer and decodes keys and
// mouse reports into the DOS codes the program reads.
//
// While the program holds the terminal, the terminal's interrupt, quit and
// suspend characters act (their signals are the program's to serve at its
// next wait) and flow control is off. Whenever it lets go of the terminal
// (shutdown, Ctrl+Z, a child program, a crash), everything it switched on is
// switched off again: normal screen, cursor shown in the terminal's own style,
// mouse reporting and keypad mode off, line settings as found.
// Before the curses headers, whose macros (lines, columns) clash with its names.
#include "platform/files.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/term/wait_hook.h"
#include "platform/bios_cursor.h"
#include "platform/clock.h"
#include "platform/cp850.h"
#include "platform/crt.h"
#include "platform/errors.h"
#include "platform/key_queue.h"
#include "platform/mouse.h"
#include "platform/signals.h"
#include "platform/term/key_decode.h"

namespace {

constexpr uint16_t TerminalOwnShape = 0xFFFF;  // whatever the terminal showed at start
constexpr uint16_t NoShape = 0xFFFE;           // nothing known: the next paint sets the shape
constexpr int NeededCols = crt::ScreenCols, NeededRows = 24;  // row 25 of the screen is blank

// Who has the terminal: nobody yet (or any more), the program, or, while a
// child runs or Ctrl+Z has stopped the program, whoever the program let go to.
enum class Hold { None, Program, Away };
Hold hold = Hold::None;
// The same for the crash handler, which may read only such a flag.
volatile sig_atomic_t programHolds = 0;

// The terminal when the standard descriptors are not it: /dev/tty, opened
// apart, once for reading and once for writing.
struct OwnTerminal {
  FILE* In = nullptr;
  FILE* Out = nullptr;
  void Close() {
    // Streams on the terminal: a failing close loses nothing.
    if (In != nullptr) static_cast<void>(std::fclose(In));
    if (Out != nullptr) static_cast<void>(std::fclose(Out));
    In = Out = nullptr;
  }
  ~OwnTerminal() { Close(); }
};
OwnTerminal own;
int inFd = STDIN_FILENO, outFd = STDOUT_FILENO;

SCREEN* screenHandle = nullptr;
struct termios foundModes;
bool haveFoundModes = false;

KeyQueue keyBuffer;
std::deque<mouse::Event> mouseQueue;
std::map<int, char> keypadCodes;  // ncurses key code -> the keypad character it stands for
int lastMouseCol = -1, lastMouseRow = -1;
bool mouseDecoded = false;  // ncurses decodes this terminal's pointer reports
bool mouseWanted = false;   // mouse::Start was called and not yet Stop
bool mouseRunning = false;  // and the terminal reports the pointer now
uint16_t cursorShape = TerminalOwnShape;
uint16_t paintedShape = TerminalOwnShape;
bool styleSent = false;  // a cursor style was set, so the terminal's own must come back
bool fullRepaint = true;
bool noticeShown = false;
int pairMode = 0;  // 16: 16 colours; 8: 8 colours and bold; 0: no colour

// Written by the crash handler, which may only write().
std::string leaveSequence;

volatile sig_atomic_t stopRequested = 0;
volatile sig_atomic_t continued = 0;
struct sigaction startStop, startContinue;  // SIGTSTP and SIGCONT as the program found them
bool stopHandled = false;

// Faults and the other signals whose default ends the process with a core.
constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};
struct sigaction startFatal[sizeof FatalSignals / sizeof FatalSignals[0]];

constexpr const char* MotionOn = "\033[?1003h";
constexpr const char* MotionOff = "\033[?1003l";

// Safe in a signal handler. A signal that arrives meanwhile cannot cut a
// sequence short (pointer tracking left on); a terminal that is gone (EIO,
// hung up) takes nothing more, and there is no one left to tell.
void RawWrite(const char* s, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(outFd, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    s += w;
    n -= static_cast<size_t>(w);
  }
}
void RawWrite(const std::string& s) { RawWrite(s.data(), s.size()); }

// tigetstr's answer for a capability that is no string: (char*)-1.
bool NotAString(const char* s) { return reinterpret_cast<intptr_t>(s) == -1; }

std::string Cap(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || NotAString(s)) return {};
  return s;
}

// DECSCUSR through the entry's Ss; style 0 is the terminal's own.
std::string CursorStyle(int style) {
  const char* ss = tigetstr(const_cast<char*>("Ss"));
  if (ss == nullptr || NotAString(ss)) return {};
  return tiparm(ss, style);
}

void OnStop(int) {
  stopRequested = 1;
  signals::WakeFromHandler();
}
void OnContinue(int) { continued = 1; }

void OnFatal(int sig) {
  if (programHolds) {
    RawWrite(leaveSequence);
    if (haveFoundModes) ::tcsetattr(inFd, TCSANOW, &foundModes);
  }
  // The handler was reset to the default: the signal ends the process once
  // this returns.
  static_cast<void>(::raise(sig));
}

void SetHandler(int sig, void (*handler)(int), int flags, struct sigaction* old) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  ::sigaction(sig, &sa, old);
}

void InstallHandlers() {
  // A program started with Ctrl+Z ignored keeps it ignored.
  ::sigaction(SIGTSTP, nullptr, &startStop);
  stopHandled = startStop.sa_handler != SIG_IGN;
  // No SA_RESTART: a blocking read returns and the wait serves the request.
  if (stopHandled) {
    SetHandler(SIGTSTP, OnStop, 0, nullptr);
    SetHandler(SIGCONT, OnContinue, SA_RESTART, &startContinue);
  }
  for (size_t i = 0; i < sizeof FatalSignals / sizeof FatalSignals[0]; ++i)
    SetHandler(FatalSignals[i], OnFatal, static_cast<int>(SA_RESETHAND), &startFatal[i]);
}

void RestoreHandlers() {
  if (stopHandled) {
    ::sigaction(SIGTSTP, &startStop, nullptr);
    ::sigaction(SIGCONT, &startContinue, nullptr);
  }
  for (size_t i = 0; i < sizeof FatalSignals / sizeof FatalSignals[0]; ++i)
    ::sigaction(FatalSignals[i], &startFatal[i], nullptr);
}

// While a child runs, Ctrl+Z stops the child and the program together, as
// any job; fg continues both.
void StopByDefault(bool yes) {
  if (!stopHandled) return;
  if (yes)
    SetHandler(SIGTSTP, SIG_DFL, 0, nullptr);
  else
    SetHandler(SIGTSTP, OnStop, 0, nullptr);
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
    if (styleSent) RawWrite(CursorStyle(0));
    styleSent = false;
  } else if ((cursorShape >> 8) & 0x20) {
    curs_set(0);
  } else {
    curs_set(1);
    // Scan lines near the bottom of the cell read as an underline, others as a block.
    int start = (cursorShape >> 8) & 0x1F;
    std::string style = CursorStyle(start >= 4 ? 3 : 1);
    RawWrite(style);
    styleSent = styleSent || !style.empty();
  }
  paintedShape = cursorShape;
}

bool TooSmall() { return COLS < NeededCols || LINES < NeededRows; }

// In place of a screen that would be cut off: what size is needed, centred.
void PaintNotice() {
  erase();
  wchar_t now[40];
  // Two numbers of at most ten digits always fit.
  static_cast<void>(std::swprintf(now, sizeof now / sizeof now[0], L"(ahora %dx%d)", COLS, LINES));
  const wchar_t* texts[] = {L"Ventana demasiado peque\u00f1a", L"Zorva necesita 80x24", now,
                            L"Pulse Esc para salir", L"o use zorva --plain"};
  int first = 0, count = LINES < 4 ? 3 : LINES < 5 ? 4 : 5;
  if (LINES < 3) {
    first = 1;  // the size needed matters most
    count = 1;
  }
  int top = LINES > count ? (LINES - count) / 2 : 0;
  attrset(A_BOLD);
  for (int i = 0; i < count; ++i) {
    const wchar_t* line = texts[first + i];
    int len = static_cast<int>(std::wcslen(line));
    int col = COLS > len ? (COLS - len) / 2 : 0;
    mvaddnwstr(top + i, col, line, COLS - col);
  }
  attrset(A_NORMAL);
  curs_set(0);
  paintedShape = NoShape;
  refresh();
  noticeShown = true;
}

void Paint() {
  if (hold != Hold::Program) return;
  if (fullRepaint) {
    clearok(curscr, TRUE);
    fullRepaint = false;
  }
  if (TooSmall()) {
    PaintNotice();
    return;
  }
  if (noticeShown) {
    erase();  // the notice may reach past the 80x25 screen
    noticeShown = false;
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

// Input that arrives while the screen cannot be shown is dropped: nothing
// acts on a screen the learner cannot see. Only Esc acts: it ends the
// program, as it does at a question, wherever the program was.
void PushKeys(const std::string& codes) {
  if (TooSmall()) {
    if (codes == "\x1b") Halt(0);
    return;
  }
  keyBuffer.Push(codes);
}

void MouseOn() {
  if (!mouseDecoded || mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr) == 0) {
    mousemask(0, nullptr);
    return;
  }
  mouseinterval(0);
  // mousemask turns on clicks only; pointer motion is asked for here.
  RawWrite(MotionOn);
  mouseRunning = true;
}

void MouseOff() {
  if (mouseRunning) RawWrite(MotionOff);
  mousemask(0, nullptr);
  mouseRunning = false;
}

// Lets go of the terminal: everything the program switched on goes off.
void Leave() {
  MouseOff();
  def_prog_mode();
  endwin();
  RawWrite(Cap("rmkx"));
  if (styleSent) RawWrite(CursorStyle(0));
  styleSent = false;
  RawWrite(Cap("cnorm"));
  if (haveFoundModes) ::tcsetattr(inFd, TCSADRAIN, &foundModes);
  paintedShape = TerminalOwnShape;
  hold = Hold::Away;
  programHolds = 0;
}

// Takes the terminal back as the program had it, and repaints it whole.
void Enter() {
  reset_prog_mode();
  hold = Hold::Program;
  programHolds = 1;
  paintedShape = NoShape;
  fullRepaint = true;
  Paint();
  if (mouseWanted) MouseOn();
}

// Ctrl+Z: the terminal as found while stopped; after fg, the screen again.
void StopHere() {
  stopRequested = 0;
  if (hold != Hold::Program) return;
  continued = 0;
  Leave();
  StopByDefault(true);
  // A job continued already, while the terminal was being put back (a
  // wrapper's shell may report the stop before this process has stopped),
  // is not stopped again: nobody would continue it.
  if (!continued) {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    static_cast<void>(::raise(SIGTSTP));
  }
  StopByDefault(false);
  Enter();
}

// Signals are served at every wait: an ending one unwinds the program, Ctrl+Z
// stops it here.
void ServeSignals() {
  signals::Check();
  if (stopRequested) StopHere();
}

void TakeMouse() {
  // ncurses hands out the newest of its waiting reports first: they are
  // taken in the order the terminal sent them.
  std::vector<MEVENT> reports;
  MEVENT me;
  while (getmouse(&me) == OK) reports.push_back(me);
  for (auto it = reports.rbegin(); it != reports.rend(); ++it) {
    for (const auto& e : keys::FromMouse(it->bstate, it->x, it->y, lastMouseCol, lastMouseRow))
      if (mouseRunning && !TooSmall()) mouseQueue.push_back(e);
  }
}

void TakeKeyCode(wint_t ch) {
  if (ch == KEY_MOUSE) {
    TakeMouse();
  } else if (ch == KEY_RESIZE) {
    fullRepaint = true;
    Paint();
  } else if (auto pad = keypadCodes.find(static_cast<int>(ch)); pad != keypadCodes.end()) {
    PushKeys(std::string(1, pad->second));
  } else {
    PushKeys(keys::FromKeyCode(static_cast<int>(ch)));
  }
}

void TakeChar(wint_t ch) {
  if (static_cast<char32_t>(ch) == keys::RepaintKey) {
    fullRepaint = true;
    Paint();
    return;
  }
  if (TooSmall()) return;
  keyBuffer.PushChar(static_cast<char32_t>(ch), keys::FromChar(static_cast<char32_t>(ch)));
}

const std::string OtherKey{'\0', static_cast<char>(keys::ScanOther)};

// An Esc that ncurses returned as a character: either the Esc key or the
// start of a sequence the terminfo entry does not know (Ctrl+Left under
// screen, Alt with a letter), whose rest is already waiting. Such a sequence
// is taken whole, so that it never reads as Esc and quits.
void TakeEscape() {
  std::u32string after;
  for (;;) {
    // ncurses waited ESCDELAY after the Esc already; a sequence's later bytes
    // get the same grace.
    timeout(after.empty() ? 0 : 25);
    wint_t ch;
    int r = get_wch(&ch);
    if (r == ERR) {
      // The Esc alone, or a sequence cut short, such as Alt+[.
      PushKeys(after.empty() ? std::string(1, '\x1b') : OtherKey);
      return;
    }
    if (r == KEY_CODE_YES) {
      // A key ncurses did know follows: the Esc stood alone, or ended a broken sequence.
      PushKeys(after.empty() ? std::string(1, '\x1b') : OtherKey);
      TakeKeyCode(ch);
      return;
    }
    after.push_back(static_cast<char32_t>(ch));
    switch (keys::ClassifyEscape(after)) {
      case keys::EscapeTail::Esc:
        PushKeys(std::string(1, '\x1b'));
        unget_wch(static_cast<wchar_t>(ch));  // a second Esc is a key of its own
        return;
      case keys::EscapeTail::Key: PushKeys(OtherKey); return;
      case keys::EscapeTail::Report: return;
      case keys::EscapeTail::NeedMore: break;
    }
  }
}

bool HungUp() {
  struct pollfd in {
    inFd, POLLIN, 0
  };
  return ::poll(&in, 1, 0) >= 0 && (in.revents & (POLLHUP | POLLERR | POLLNVAL));
}

// Takes one input that is there now; false when there was none.
bool TakeWaiting() {
  timeout(0);
  wint_t ch;
  int r = get_wch(&ch);
  if (r == ERR) return false;
  if (r == KEY_CODE_YES) {
    TakeKeyCode(ch);
  } else if (ch == 27) {
    TakeEscape();
  } else {
    TakeChar(ch);
  }
  return true;
}

// Waits until the terminal has input or a signal has come: the terminal and
// the signals' wake pipe are polled together, so a signal that lands after
// the last check ends the wait at once instead of at the next key.
void WaitForInputOrSignal() {
  // The screen is painted: what a replacement put off is done now, while
  // the learner reads.
  ReleaseRetired();
  if (term_hooks::BeforeKeyWait != nullptr) term_hooks::BeforeKeyWait();
  struct pollfd fds[2] = {{inFd, POLLIN, 0}, {signals::WakeFd(), POLLIN, 0}};
  const nfds_t n = fds[1].fd >= 0 ? 2 : 1;
  if (::poll(fds, n, -1) < 0) return;  // a signal (a resize among them): looked at by the caller
  if (n == 2 && (fds[1].revents & POLLIN) != 0) {
    char drained[64];
    while (::read(fds[1].fd, drained, sizeof drained) > 0) {
    }
  }
  if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (fds[0].revents & POLLIN) == 0)
    RunError(dos_error::HardwareFailure, "read keyboard");
}

// Reads one input from the terminal, waiting for it when `wait`; false when
// there was none.
bool Pump(bool wait) {
  if (hold != Hold::Program) return false;
  for (;;) {
    ServeSignals();
    // What ncurses has read ahead already is taken before any wait.
    if (TakeWaiting()) return true;
    if (!wait) return false;
    if (HungUp()) RunError(dos_error::HardwareFailure, "read keyboard");
    WaitForInputOrSignal();
  }
}

void DrainWaiting() {
  while (Pump(false)) {
  }
}

void EnsureUtf8Locale() {
  // Where none of these locales is there, the one in force stays.
  static_cast<void>(std::setlocale(LC_ALL, ""));
  const char* cs = nl_langinfo(CODESET);
  if (cs == nullptr || std::strcmp(cs, "UTF-8") != 0) {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) static_cast<void>(std::setlocale(LC_CTYPE, "en_US.UTF-8"));
  }
}

constexpr const char* NeedsTerminal = "zorva: needs a terminal; 'zorva --plain' reads and writes lines.\n";

[[noreturn]] void Refuse(const char* message) {
  static_cast<void>(std::fputs(message, stderr));
  own.Close();
  throw ProgramExit{1};
}

[[noreturn]] void RefuseTerminal() {
  const char* term = std::getenv("TERM");
  static_cast<void>(std::fprintf(stderr, "zorva: this terminal is not supported (TERM=%s); 'zorva --plain' works on any.\n",
                                 term ? term : ""));
  own.Close();
  throw ProgramExit{1};
}

// The standard input and output when both are the terminal; otherwise the
// controlling terminal, as full-screen programs do.
void OpenTerminal() {
  own.Close();
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
    inFd = STDIN_FILENO;
    outFd = STDOUT_FILENO;
    return;
  }
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) Refuse(NeedsTerminal);
  own.Out = ::fdopen(fd, "w");
  if (own.Out == nullptr) {
    ::close(fd);
    Refuse(NeedsTerminal);
  }
  int second = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (second >= 0) own.In = ::fdopen(second, "r");
  if (own.In == nullptr) {
    if (second >= 0) ::close(second);
    Refuse(NeedsTerminal);
  }
  inFd = ::fileno(own.In);
  outFd = ::fileno(own.Out);
}

// A terminal that cannot place the cursor or clear the screen would show the
// screen garbled: it is refused before anything is written to it.
void CheckTerminal() {
  int err = 0;
  if (setupterm(nullptr, outFd, &err) != OK) RefuseTerminal();
  bool usable = !Cap("cup").empty() && !Cap("clear").empty();
  del_curterm(cur_term);
  if (!usable) RefuseTerminal();
}

int FreeKeyCode() {
  for (int code = KEY_MAX + 1; code < 0x7FFF; ++code) {
    if (keypadCodes.count(code) != 0) continue;
    char* bound = keybound(code, 0);
    if (bound == nullptr) return code;
    std::free(bound);
  }
  return 0;
}

void BindKeys() {
  for (const auto& s : keys::ExtraSequences()) {
    if (key_defined(s.Sequence) == 0) define_key(s.Sequence, s.KeyCode);
  }
  // The keypad's application-mode keys, whatever code the entry gives them
  // (KEY_ENTER, KEY_A1, a code of its own) or none.
  keypadCodes.clear();
  for (const auto& k : keys::KeypadKeys()) {
    int code = key_defined(k.Sequence);
    if (code < 0) continue;
    if (code == 0) {
      code = FreeKeyCode();
      if (code == 0 || define_key(k.Sequence, code) != OK) continue;
    }
    keypadCodes[code] = k.Char;
  }
}

// What letting go of the terminal sends, ready for the crash handler.
std::string LeaveSequence() {
  std::string s;
  if (mouseDecoded) s += std::string(MotionOff) + "\033[?1006l\033[?1002l\033[?1000l";
  s += Cap("rmkx") + Cap("sgr0") + CursorStyle(0) + Cap("cnorm") + Cap("rmcup");
  return s;
}

}  // namespace

namespace term_hooks {

void (*BeforeKeyWait)() = nullptr;

}  // namespace term_hooks

namespace crt {

void Init() {
  if (hold != Hold::None) return;
  ResetConsole();
  EnsureUtf8Locale();
  OpenTerminal();
  haveFoundModes = ::tcgetattr(inFd, &foundModes) == 0;
  CheckTerminal();
  set_escdelay(25);
  // Before newterm, so that ncurses leaves Ctrl+Z to this back end.
  InstallHandlers();
  screenHandle = newterm(nullptr, own.Out ? own.Out : stdout, own.In ? own.In : stdin);
  if (screenHandle == nullptr) {
    RestoreHandlers();
    RefuseTerminal();
  }
  set_term(screenHandle);
  hold = Hold::Program;
  programHolds = 1;
  // Characters, not lines; the interrupt, quit and suspend characters keep
  // their meaning, Ctrl+S, Ctrl+Q, Ctrl+V and Ctrl+O reach the program.
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  struct termios t;
  if (::tcgetattr(inFd, &t) == 0) {
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ISTRIP);
    t.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
    ::tcsetattr(inFd, TCSADRAIN, &t);
    def_prog_mode();
  }
  BindKeys();
  SetupColors();
  mouseDecoded = keys::PointerReportsDecoded(Cap("kmous"), termname());
  leaveSequence = LeaveSequence();
  fullRepaint = true;
  noticeShown = false;
  paintedShape = TerminalOwnShape;
  styleSent = false;
}

void Shutdown() {
  if (hold == Hold::None) return;
  if (hold == Hold::Program) Leave();
  RestoreHandlers();
  delscreen(screenHandle);
  screenHandle = nullptr;
  hold = Hold::None;
  programHolds = 0;
  mouseWanted = false;
  keyBuffer.Clear();
  mouseQueue.clear();
  static_cast<void>(std::fflush(stdout));  // the terminal goes back whatever it took
  own.Close();
  inFd = STDIN_FILENO;
  outFd = STDOUT_FILENO;
}

bool KeyPressed() {
  if (keyBuffer.Empty()) DrainWaiting();
  return !keyBuffer.Empty();
}

uint8_t ReadKey() {
  while (keyBuffer.Empty()) {
    Paint();
    if (!Pump(true) && hold == Hold::None) RunError(dos_error::FileNotOpen, "read keyboard");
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
    if (!Pump(true) && hold == Hold::None) RunError(dos_error::FileNotOpen, "read keyboard");
  }
}

void Present() { Paint(); }

void SuspendForChild() {
  if (hold != Hold::Program) return;
  Leave();
  StopByDefault(true);
}

void ResumeAfterChild() {
  if (hold != Hold::Away) return;
  StopByDefault(false);
  // A Ctrl+Z meanwhile stopped the child and the program together already.
  stopRequested = 0;
  keyBuffer.Clear();
  mouseQueue.clear();
  Enter();
}

int ChildTerminal() { return hold != Hold::None && own.Out != nullptr ? outFd : -1; }

}  // namespace crt

namespace mouse {

void Start() {
  mouseWanted = true;
  if (hold == Hold::Program && !mouseRunning) MouseOn();
}

void Stop() {
  mouseWanted = false;
  if (hold == Hold::Program) MouseOff();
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

LocalTime Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                   static_cast<int>(tm.tm_gmtoff / 60)};
}

}  // namespace clock_service

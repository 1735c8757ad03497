// Text console: an 80x25 cell buffer with a current window, a current
// attribute and a cursor, plus the keyboard. The window rules (refused
// rectangles, wrap at the right column, scroll at the bottom row) are plain
// code shared by both back ends; a back end only paints the buffer and
// delivers keys.
#pragma once

#include <cstdint>
#include <string_view>

namespace crt {

constexpr int ScreenCols = 80;
constexpr int ScreenRows = 25;

struct Cell {
  uint8_t Ch;    // code page 850
  uint8_t Attr;  // background << 4 | foreground
};

// --- The console model (shared code) -----------------------------------

// Screen coordinates, inclusive. A rectangle that is empty or reaches outside
// the screen is refused and the previous window stays. A window that is set
// puts the cursor at its top-left cell.
void Window(int left, int top, int right, int bottom);
void TextColor(uint8_t foreground);   // 0..15
void TextBackground(uint8_t background);  // 0..7
uint8_t TextAttr();
// Count of cells written or cleared so far (tests check when drawing happens).
uint64_t WriteCount();
void ClrScr();
// Window-relative; a place outside the window leaves the cursor where it is.
void GotoXY(int col, int row);
int WhereX();  // window-relative column
int WhereY();  // window-relative row
void WriteChar(uint8_t ch);
void Write(std::string_view bytes);
void WriteLn();

// Whole-screen state, for painting and for tests.
const Cell& CellAt(int col, int row);  // 1-based screen coordinates
int CursorCol();                        // 1-based screen coordinates
int CursorRow();
struct Rect { int Left, Top, Right, Bottom; };
Rect CurrentWindow();
// Back to the state of a fresh console: whole-screen window, grey on black,
// blank screen, cursor at the top left.
void ResetConsole();

// --- Keyboard and lifetime (one per back end) --------------------------

// DOS keyboard: characters as code page 850 bytes; extended keys as 0
// followed by the scan code, which the next ReadKey returns.
bool KeyPressed();
uint8_t ReadKey();  // waits for a key

// Blocks until a key, a mouse event or a resize arrives; the screen is
// painted first. Returns at once when input is already waiting.
void WaitForInput();
// Paints the cell buffer to the terminal.
void Present();

// Brings the console up and takes it down again; Shutdown is safe to call
// more than once and on every way out, also while the terminal is handed to
// a child. Init refuses a terminal that cannot show the screen, or the want
// of one, with a line on standard error, by throwing ProgramExit (files.h).
void Init();
void Shutdown();

// Owns the console for as long as it lives: the one object that brings the
// terminal up and, on every way out (a return, an exception of any type),
// puts it back as it was found.
class Session {
 public:
  Session() { Init(); }
  ~Session() { Shutdown(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
};

// Hand the terminal to a child program and take it back. While handed over
// the terminal is as the program found it; taking it back restores
// everything the program had switched on (screen, keypad, mouse) and
// repaints.
void SuspendForChild();
void ResumeAfterChild();
// The terminal to give a child as its standard input and output, when the
// program's own are not that terminal (it was opened apart); -1 otherwise.
int ChildTerminal();

}  // namespace crt

/*
 * Keeps the console as plain memory: a cell grid, a window, an attribute and a cursor, shared by
 * the calls below. Writing stores a cell and moves the cursor, wrapping at the window's right edge
 * and scrolling only the window's own cells. Nothing here paints; the grid is read through CellAt.
 */
#include <cstring>

#include "platform/crt.h"

namespace crt {
namespace {

Cell screen[ScreenRows][ScreenCols];
// Inclusive and counted from 1, so array indexes are one less.
Rect win{1, 1, ScreenCols, ScreenRows};
uint8_t attr = 0x07;
int curCol = 1, curRow = 1;  // screen coordinates
uint64_t writes = 0;

void ScrollUp() {
  // screen[r] is the row below row r; working downwards, each row is copied up before it is
  // overwritten.
  for (int r = win.Top; r < win.Bottom; ++r)
    for (int c = win.Left; c <= win.Right; ++c) screen[r - 1][c - 1] = screen[r][c - 1];
  for (int c = win.Left; c <= win.Right; ++c) screen[win.Bottom - 1][c - 1] = {' ', attr};
}

void NextLine() {
  curCol = win.Left;
  if (curRow < win.Bottom) {
    ++curRow;
  } else {
    ScrollUp();
  }
}

}  // namespace

void Window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > ScreenCols || bottom > ScreenRows || left > right || top > bottom) return;
  win = {left, top, right, bottom};
  curCol = left;
  curRow = top;
}

void TextColor(uint8_t foreground) { attr = static_cast<uint8_t>((attr & 0xF0) | (foreground & 0x0F)); }
// Background 1 on 0x07 gives 0x17; the foreground bits stay.
void TextBackground(uint8_t background) { attr = static_cast<uint8_t>((attr & 0x0F) | ((background & 0x07) << 4)); }
uint8_t TextAttr() { return attr; }
uint64_t WriteCount() { return writes; }

void ClrScr() {
  ++writes;
  for (int r = win.Top; r <= win.Bottom; ++r)
    for (int c = win.Left; c <= win.Right; ++c) screen[r - 1][c - 1] = {' ', attr};
  curCol = win.Left;
  curRow = win.Top;
}

void GotoXY(int col, int row) {
  // With Left at 10, col 3 means screen column 12.
  int c = win.Left + col - 1, r = win.Top + row - 1;
  if (col < 1 || row < 1 || c > win.Right || r > win.Bottom) return;
  curCol = c;
  curRow = r;
}

int WhereX() { return curCol - win.Left + 1; }
int WhereY() { return curRow - win.Top + 1; }

void WriteChar(uint8_t ch) {
  ++writes;
  screen[curRow - 1][curCol - 1] = {ch, attr};
  // The wrap comes at once, not with the next character, so filling the bottom-right cell already
  // scrolls the window.
  if (curCol < win.Right) {
    ++curCol;
  } else {
    NextLine();
  }
}

void Write(std::string_view bytes) {
  for (char ch : bytes) WriteChar(static_cast<uint8_t>(ch));
}

void WriteLn() { NextLine(); }

const Cell& CellAt(int col, int row) { return screen[row - 1][col - 1]; }
int CursorCol() { return curCol; }
int CursorRow() { return curRow; }
Rect CurrentWindow() { return win; }

void ResetConsole() {
  // The write count is not reset.
  win = {1, 1, ScreenCols, ScreenRows};
  attr = 0x07;
  for (auto& row : screen)
    for (auto& cell : row) cell = {' ', attr};
  curCol = curRow = 1;
}

}  // namespace crt

/*
 * Turns curses input into the key strings and mouse events the program reads. An ordinary
 * character becomes one code page 850 byte, an extended key becomes a 0 and its scan code, and an
 * empty string means there is nothing to pass on. ClassifyEscape judges how far an escape sequence
 * has come, and the table pairs whole sequences with curses key codes that FromKeyCode can
 * translate. The last mouse cell is kept by the caller.
 */
#include "platform/keys.h"

#include <curses.h>

#include "platform/cp850.h"

namespace keys {

std::string FromChar(char32_t ch) {
  if (ch == '\r' || ch == '\n') return std::string(1, '\r');
  if (ch == 127 || ch == 8) return std::string(1, '\b');
  // A 0 from the keyboard would be read as the first half of an extended key.
  if (ch == 0) return {};
  if (ch < 32) return std::string(1, static_cast<char>(ch));
  auto b = UnicodeToCp850(ch);
  // A character whose code page byte falls in the control range is dropped, or it would be taken
  // for a control key.
  if (!b || *b < 32 || *b == 127) return {};
  return std::string(1, static_cast<char>(*b));
}

std::string FromKeyCode(int keyCode) {
  // Built from a list of two chars because the leading 0 would end a C string at once.
  auto ext = [](uint8_t scan) { return std::string{'\0', static_cast<char>(scan)}; };
  // The scan codes of F1 to F10 are consecutive, so KEY_F(3) gives 59 + 2 = 61. F11 and F12 lie
  // outside that run and come out empty.
  if (keyCode >= KEY_F(1) && keyCode <= KEY_F(10)) return ext(static_cast<uint8_t>(ScanF1 + (keyCode - KEY_F(1))));
  switch (keyCode) {
    case KEY_HOME: return ext(ScanHome);
    case KEY_END: return ext(ScanEnd);
    case KEY_LEFT: return ext(ScanLeft);
    case KEY_RIGHT: return ext(ScanRight);
    case KEY_UP: return ext(ScanUp);
    case KEY_DOWN: return ext(ScanDown);
    case KEY_PPAGE: return ext(ScanPageUp);
    case KEY_NPAGE: return ext(ScanPageDown);
    case KEY_IC: return ext(ScanInsert);
    case KEY_DC: return ext(ScanDelete);
    case KEY_BACKSPACE: return std::string(1, '\b');
    case KEY_ENTER: return std::string(1, '\r');
    default: return {};
  }
}

// Terminals differ in what they send for one key, hence several sequences for each of many codes.
// Built on the first call; the reference stays valid afterwards.
const std::vector<ExtraSequence>& ExtraSequences() {
  static const std::vector<ExtraSequence> seqs = {
      {"\033[A", KEY_UP},    {"\033OA", KEY_UP},     {"\033[B", KEY_DOWN},  {"\033OB", KEY_DOWN},
      {"\033[C", KEY_RIGHT}, {"\033OC", KEY_RIGHT},  {"\033[D", KEY_LEFT},  {"\033OD", KEY_LEFT},
      {"\033[H", KEY_HOME},  {"\033OH", KEY_HOME},   {"\033[1~", KEY_HOME}, {"\033[7~", KEY_HOME},
      {"\033[F", KEY_END},   {"\033OF", KEY_END},    {"\033[4~", KEY_END},  {"\033[8~", KEY_END},
      {"\033[2~", KEY_IC},   {"\033[3~", KEY_DC},    {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},
      {"\033OP", KEY_F(1)},  {"\033OQ", KEY_F(2)},   {"\033OR", KEY_F(3)},  {"\033OS", KEY_F(4)},
      {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)}, {"\033[14~", KEY_F(4)},
      {"\033[[A", KEY_F(1)}, {"\033[[B", KEY_F(2)},  {"\033[[C", KEY_F(3)}, {"\033[[D", KEY_F(4)},
      {"\033[[E", KEY_F(5)}, {"\033[15~", KEY_F(5)}, {"\033[17~", KEY_F(6)}, {"\033[18~", KEY_F(7)},
      {"\033[19~", KEY_F(8)}, {"\033[20~", KEY_F(9)}, {"\033[21~", KEY_F(10)},
  };
  return seqs;
}

EscapeTail ClassifyEscape(std::u32string_view after) {
  // A second escape starts a sequence of its own, so the first counts as the Esc key.
  if (after.empty() || after[0] == 27) return EscapeTail::Esc;
  const char32_t intro = after[0];
  if (intro == '[') {
    if (after.size() == 1) return EscapeTail::NeedMore;
    const char32_t last = after.back();
    // Parameter and intermediate bytes go on; a final byte ends the sequence,
    // anything else breaks it off.
    if (last >= 0x20 && last <= 0x3F && after.size() < 32) return EscapeTail::NeedMore;
    // "[1" still waits, "[1~" is complete; at 32 characters the wait ends whatever came last.
    return EscapeTail::Complete;
  }
  if (intro == 'O') return after.size() == 1 ? EscapeTail::NeedMore : EscapeTail::Complete;
  return EscapeTail::Complete;
}

std::vector<mouse::Event> FromMouse(unsigned long state, int col, int row, int& lastCol, int& lastRow) {
  std::vector<mouse::Event> out;
  out.reserve(4);  // also keeps GCC 12 from a false -Wstringop-overflow
  auto ev = [&](uint8_t kind) {
    out.push_back(mouse::Event{kind, static_cast<int16_t>(col), static_cast<int16_t>(row)});
  };
  const unsigned long wheel = BUTTON4_PRESSED | BUTTON4_RELEASED
#ifdef BUTTON5_PRESSED
                              | BUTTON5_PRESSED | BUTTON5_RELEASED
#endif
      ;
  // Leaves before the last cell is updated, so a move that arrives with the wheel is reported by
  // the next other event.
  if (state & wheel) return out;
  if (col != lastCol || row != lastRow) {
    lastCol = col;
    lastRow = row;
    ev(mouse::PointerMoved);
  }
  const unsigned long pressed = BUTTON1_PRESSED | BUTTON2_PRESSED | BUTTON3_PRESSED;
  const unsigned long released = BUTTON1_RELEASED | BUTTON2_RELEASED | BUTTON3_RELEASED;
  const unsigned long clicked = BUTTON1_CLICKED | BUTTON2_CLICKED | BUTTON3_CLICKED;
  if (state & pressed) ev(mouse::ButtonPressed);
  if (state & released) ev(mouse::ButtonReleased);
  // Curses can fold press and release into one click; on a new cell it yields a move, a press and
  // a release, in that order.
  if (state & clicked) {
    ev(mouse::ButtonPressed);
    ev(mouse::ButtonReleased);
  }
  return out;
}

}  // namespace keys

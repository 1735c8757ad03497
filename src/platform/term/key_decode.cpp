/*
 * Maps what ncurses delivers to DOS key codes and mouse events, and supplies the tables of escape
 * sequences to bind beforehand. Characters go through FromChar and KEY_* codes through
 * FromKeyCode; an Esc with more input behind it is judged by ClassifyEscape as its tail grows.
 * Nothing here reads the terminal or keeps state between calls: the caller holds the escape tail
 * and the last mouse cell and passes them in.
 */
#include "platform/term/key_decode.h"

#include <curses.h>

#include "platform/cp850.h"

namespace keys {
namespace {

std::string Ext(uint8_t scan) { return std::string{'\0', static_cast<char>(scan)}; }

}  // namespace

std::string FromChar(char32_t ch) {
  // Ctrl+J arrives as a line feed and so also reads as Enter.
  if (ch == '\r' || ch == '\n') return std::string(1, '\r');
  if (ch == 127 || ch == 8) return std::string(1, '\b');
  // A 0 from the keyboard is always the first half of an extended key.
  if (ch == 0) return Ext(ScanOther);
  // The remaining control characters pass unchanged, so Ctrl+A gives 1, Tab 9 and Esc 27.
  if (ch < 32) return std::string(1, static_cast<char>(ch));
  auto b = UnicodeToCp850(ch);
  // A code page byte below 32 or equal to 127 would read as a control key, so such a character is
  // reported as ScanOther instead of being typed.
  if (!b || *b < 32 || *b == 127) return Ext(ScanOther);
  return std::string(1, static_cast<char>(*b));
}

std::string FromKeyCode(int keyCode) {
  // Relies on the scan codes of F1 to F10 being consecutive: F3 gives ScanF1 + 2. F11 and F12 lie
  // outside that run and have their own cases.
  if (keyCode >= KEY_F(1) && keyCode <= KEY_F(10)) return Ext(static_cast<uint8_t>(ScanF1 + (keyCode - KEY_F(1))));
  switch (keyCode) {
    case KEY_F(11): return Ext(ScanF11);
    case KEY_F(12): return Ext(ScanF12);
    case KEY_BTAB: return Ext(ScanShiftTab);
    case KEY_HOME: return Ext(ScanHome);
    case KEY_END: return Ext(ScanEnd);
    case KEY_LEFT: return Ext(ScanLeft);
    case KEY_RIGHT: return Ext(ScanRight);
    case KEY_UP: return Ext(ScanUp);
    case KEY_DOWN: return Ext(ScanDown);
    case KEY_PPAGE: return Ext(ScanPageUp);
    case KEY_NPAGE: return Ext(ScanPageDown);
    case KEY_IC: return Ext(ScanInsert);
    case KEY_DC: return Ext(ScanDelete);
    case KEY_BACKSPACE: return std::string(1, '\b');
    case KEY_ENTER: return std::string(1, '\r');
    case KEY_RESIZE:
    // The empty result differs from the default below, where an unknown key still counts as a key
    // press.
    case KEY_MOUSE: return {};
    default: return Ext(ScanOther);
  }
}

// Many keys appear twice because terminals send ESC [ in normal cursor mode and ESC O in
// application mode. BindKeys skips a sequence that is already defined, so the terminal's own entry
// wins over this table.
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
      {"\033[19~", KEY_F(8)}, {"\033[20~", KEY_F(9)}, {"\033[21~", KEY_F(10)}, {"\033[23~", KEY_F(11)},
      {"\033[24~", KEY_F(12)}, {"\033[Z", KEY_BTAB},
  };
  return seqs;
}

const std::vector<KeypadKey>& KeypadKeys() {
  static const std::vector<KeypadKey> pad = {
      {"\033Op", '0'}, {"\033Oq", '1'}, {"\033Or", '2'}, {"\033Os", '3'}, {"\033Ot", '4'},
      {"\033Ou", '5'}, {"\033Ov", '6'}, {"\033Ow", '7'}, {"\033Ox", '8'}, {"\033Oy", '9'},
      {"\033Oj", '*'}, {"\033Ok", '+'}, {"\033Ol", ','}, {"\033Om", '-'}, {"\033On", '.'},
      {"\033Oo", '/'}, {"\033OX", '='}, {"\033OM", '\r'},
  };
  return pad;
}

// Meant to be called again with the whole tail after each character, until the answer is no longer
// NeedMore. For Ctrl+Left, sent as ESC [ 1 ; 5 D, the tail needs more up to the 5, and the D makes
// it a Key.
EscapeTail ClassifyEscape(std::u32string_view after) {
  if (after.empty() || after[0] == 27) return EscapeTail::Esc;
  const char32_t intro = after[0];
  if (intro == '[') {
    if (after.size() == 1) return EscapeTail::NeedMore;
    // X10 mouse report: ESC [ M and three bytes of button and cell.
    if (after[1] == 'M') return after.size() < 5 ? EscapeTail::NeedMore : EscapeTail::Report;
    // Only the newest character is examined, since earlier calls have passed the ones before it.
    // The limit of 32 characters makes an endless run of parameters end as a Key.
    const char32_t last = after.back();
    // Parameter and intermediate bytes go on; a final byte ends the sequence,
    // anything else breaks it off.
    if (last >= 0x20 && last <= 0x3F && after.size() < 32) return EscapeTail::NeedMore;
    // SGR mouse report: ESC [ < button ; column ; row M (or m).
    if (after[1] == '<' && (last == 'M' || last == 'm')) return EscapeTail::Report;
    return EscapeTail::Key;
  }
  // Exactly one character follows ESC O, so the second one completes the key.
  if (intro == 'O') return after.size() == 1 ? EscapeTail::NeedMore : EscapeTail::Key;
  return EscapeTail::Key;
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
  // Returns before the remembered cell is updated, so a move that came with a wheel step is still
  // reported by the next other report.
  if (state & wheel) return out;
  // The move comes before any button event, so the pointer is in place when the press is handled.
  // A caller starting with -1, -1 gets a move from its first report that is not a wheel step.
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
  // ncurses can merge a press and release into one click, which is split again here: a click in a
  // new cell yields move, press, release.
  if (state & clicked) {
    ev(mouse::ButtonPressed);
    ev(mouse::ButtonReleased);
  }
  return out;
}

bool PointerReportsDecoded(std::string_view kmous, std::string_view termNames) {
  // The name may stand anywhere in termNames, so "xterm-256color" matches too.
  return !kmous.empty() || termNames.find("xterm") != std::string_view::npos;
}

}  // namespace keys

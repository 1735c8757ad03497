// Terminal input turned into the DOS codes the program reads: pure functions,
// so that tests can feed them what ncurses delivers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "platform/mouse.h"

namespace keys {

// Ctrl+L: the terminal is repainted, nothing is typed.
constexpr char32_t RepaintKey = 12;

// A character from get_wch: its DOS code. Enter is 13, Backspace 8 (127 too),
// Esc 27; a character code page 850 lacks, and Ctrl+Space (0), give 0 and
// ScanOther.
std::string FromChar(char32_t ch);
// A KEY_* code from get_wch: 0 and a scan code, a plain code, or, for what is
// no key (a resize, a mouse report), nothing.
std::string FromKeyCode(int keyCode);

// Escape sequences that terminfo entries often lack, bound to KEY_* codes
// with define_key so that no cursor key ever reads as Esc.
struct ExtraSequence {
  const char* Sequence;
  int KeyCode;
};
const std::vector<ExtraSequence>& ExtraSequences();

// What the keys of the numeric keypad send in application mode, and the
// character each one shows (Enter gives 13).
struct KeypadKey {
  const char* Sequence;
  char Char;
};
const std::vector<KeypadKey>& KeypadKeys();

// What follows an Esc that ncurses could not match to a key. `after` holds
// the characters read after the Esc so far. Esc: nothing (or another Esc)
// follows, so it is the Esc key; NeedMore: an escape sequence has begun and
// goes on; Key: the characters so far form a key without a code here (a
// modified cursor key, Alt with a key), given as 0 and ScanOther; Report: a
// mouse report the terminal sent although nobody decodes it, dropped whole.
enum class EscapeTail { Esc, NeedMore, Key, Report };
EscapeTail ClassifyEscape(std::u32string_view after);

// A mouse report from ncurses (button state bits, 0-based cell) turned into
// events: a move to another cell (remembered in lastCol/lastRow), then a
// press or release of a button. Wheel steps give nothing.
std::vector<mouse::Event> FromMouse(unsigned long buttonState, int col, int row, int& lastCol, int& lastRow);

// Whether ncurses decodes the terminal's pointer reports, so that pointer
// tracking may be switched on: the entry describes a mouse (kmous), or the
// terminal is known to be xterm-compatible by its name.
bool PointerReportsDecoded(std::string_view kmous, std::string_view termNames);

}  // namespace keys

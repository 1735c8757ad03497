// Terminal input turned into DOS codes: pure functions, so that tests can
// feed them what ncurses delivers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mouse.h"

namespace keys {

// PC scan codes of the extended keys.
constexpr uint8_t ScanF1 = 59, ScanF2 = 60, ScanF3 = 61, ScanF4 = 62, ScanF5 = 63, ScanF6 = 64,
                  ScanF7 = 65, ScanF8 = 66, ScanF9 = 67, ScanF10 = 68, ScanHome = 71, ScanUp = 72,
                  ScanPageUp = 73, ScanLeft = 75, ScanRight = 77, ScanEnd = 79, ScanDown = 80,
                  ScanPageDown = 81, ScanInsert = 82, ScanDelete = 83;

// A character from get_wch: its DOS code, or nothing when code page 850 has
// no such character. Enter is 13, Backspace 8 (127 too), Esc 27.
std::string FromChar(char32_t ch);
// A KEY_* code from get_wch: 0 and a scan code, a plain code, or nothing.
std::string FromKeyCode(int keyCode);

// Escape sequences that terminfo entries often lack, bound to KEY_* codes
// with define_key so that no cursor key ever reads as Esc.
struct ExtraSequence {
  const char* Sequence;
  int KeyCode;
};
const std::vector<ExtraSequence>& ExtraSequences();

// What follows an Esc that ncurses could not match to a key. `after` holds
// the characters read after the Esc so far. Esc: nothing (or another Esc)
// follows, so it is the Esc key; NeedMore: an escape sequence has begun and
// goes on; Complete: the characters so far form an unknown sequence (a
// modified cursor key, Alt with a key) that is dropped whole, as DOS gives
// such keys as extended keys the program ignores.
enum class EscapeTail { Esc, NeedMore, Complete };
EscapeTail ClassifyEscape(std::u32string_view after);

// A mouse report from ncurses (button state bits, 0-based cell) turned into
// events: a move to another cell (remembered in lastCol/lastRow), then a
// press or release of a button. Wheel steps give nothing.
std::vector<mouse::Event> FromMouse(unsigned long buttonState, int col, int row, int& lastCol, int& lastRow);

}  // namespace keys

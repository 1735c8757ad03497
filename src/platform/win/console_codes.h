// Windows console records turned into DOS codes, and the cell buffer and the
// cursor shape turned into console terms. Pure functions over the few record
// fields they read, so that tests on any system can feed them; the back end
// copies those fields out of the real records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/mouse.h"

namespace wincon {

// Virtual-key codes and control-key state flags of the console API (the back
// end checks them against the system headers).
namespace vk {
constexpr uint16_t Back = 0x08, Tab = 0x09, Return = 0x0D, Menu = 0x12, Escape = 0x1B, Prior = 0x21,
                   Next = 0x22, End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28,
                   Insert = 0x2D, Delete = 0x2E, F1 = 0x70, F10 = 0x79, F11 = 0x7A, F12 = 0x7B;
}
namespace ctl {
constexpr uint32_t RightAlt = 0x0001, LeftAlt = 0x0002, RightCtrl = 0x0004, LeftCtrl = 0x0008,
                   Shift = 0x0010, Enhanced = 0x0100;
}
namespace mouse_flag {
constexpr uint32_t Moved = 0x0001, DoubleClick = 0x0002, Wheeled = 0x0004, HWheeled = 0x0008;
constexpr uint32_t AnyButton = 0x001F;  // the five button bits of the button state
}

// The fields of a KEY_EVENT_RECORD that decoding reads.
struct KeyRecord {
  bool Down = true;
  uint16_t Repeat = 1;
  uint16_t VirtualKey = 0;
  uint16_t ScanCode = 0;
  char16_t Char = 0;     // one UTF-16 unit
  uint32_t Control = 0;  // control-key state
};

// The DOS codes of one key record, once for each repeat: characters as code
// page 850 bytes (Enter 13, Backspace 8, Esc 27), function and editing keys as
// 0 and their PC scan code, with the BIOS codes of Shift, Ctrl and Alt forms.
// Nothing for releases, lone modifier keys, Alt with a character key, and
// characters that code page 850 lacks. A character composed with Alt and the
// keypad arrives with the release of Alt, and is taken there.
std::string FromKeyRecord(const KeyRecord& k);

// The fields of a MOUSE_EVENT_RECORD that decoding reads.
struct MouseRecord {
  int X = 0, Y = 0;          // buffer cell
  uint32_t Buttons = 0;      // button state
  uint32_t Flags = 0;        // event flags
};

// What the decoder remembers between records: the last cell and buttons.
struct MouseTracker {
  int Col = -1, Row = -1;
  uint32_t Buttons = 0;
};

// The events of one mouse record, the cell taken relative to the screen's
// top-left buffer cell (originX, originY) and kept on the 80x25 screen: a move
// to another cell first, then a press when a button went down, a release when
// one came up. Wheel records give nothing.
std::vector<mouse::Event> FromMouseRecord(const MouseRecord& m, int originX, int originY, MouseTracker& t);

// One screen cell as the console shows it: the glyph of its code page 850
// byte and the PC attribute, whose bits the console shares (a light grey
// blank on a colour is painted white, which looks the same).
struct ConsoleCell {
  char16_t Char;
  uint16_t Attributes;
};
ConsoleCell ToConsoleCell(const crt::Cell& cell);

// The cursor shape word and the console's cursor info (a height in percent
// of the cell, 1..100, and visibility). Scan lines count in eighths of the
// cell, as in the colour text mode.
struct CursorInfo {
  uint32_t Size;
  bool Visible;
};
CursorInfo CursorFromShape(uint16_t shape);
uint16_t ShapeFromCursor(const CursorInfo& info);

}  // namespace wincon

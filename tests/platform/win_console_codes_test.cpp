// Windows console records to DOS codes. The expected codes are the PC BIOS
// keyboard codes and Python's cp850 codec, written out by hand.
#include "platform/win/console_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp850.h"

using namespace wincon;

namespace {

// Fields without a parameter keep KeyRecord's defaults, so a test that needs a release or a repeat
// sets Down or Repeat on the result afterwards.
KeyRecord Key(uint16_t virtualKey, char16_t ch = 0, uint32_t control = 0, uint16_t scan = 0) {
  KeyRecord k;
  k.VirtualKey = virtualKey;
  k.Char = ch;
  k.Control = control;
  k.ScanCode = scan;
  return k;
}

// The two bytes of an extended key: a zero, then the code. The braces build the string from single
// characters, so the leading zero counts as content; Ext(59) has size 2. The cast is needed for
// codes above 127, such as 133, where char is signed.
std::string Ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

// Codes is a std::string because an extended code starts with a zero byte, which would end a C
// string. An empty Codes means that the record must give nothing.
struct KeyCase {
  const char* What;
  KeyRecord Record;
  std::string Codes;
};

}  // namespace

TEST(WinConsoleKeys, FunctionAndEditingKeysGiveTheirBiosCodes) {
  const uint32_t shift = ctl::Shift, lctrl = ctl::LeftCtrl, lalt = ctl::LeftAlt, grey = ctl::Enhanced;
  // Some rows pass a scan code and others leave it 0, yet both kinds expect a full code, so the
  // result may not depend on the record's scan code. Codes of F1 to F10 run on within a modifier:
  // Alt+F1 is 104, so Alt+F10 is 104 + 9 = 113. F11 and F12 break the run: F10 is 68, but they are
  // 133 and 134. Shift leaves Home at 71, while Ctrl and Alt give the editing keys codes of their
  // own.
  const std::vector<KeyCase> cases = {
      {"F1", Key(vk::F1, 0, 0, 59), Ext(59)},
      {"F2", Key(vk::F1 + 1, 0, 0, 60), Ext(60)},
      {"F4", Key(vk::F1 + 3, 0, 0, 62), Ext(62)},
      {"F9", Key(vk::F1 + 8, 0, 0, 67), Ext(67)},
      {"F10", Key(vk::F10, 0, 0, 68), Ext(68)},
      {"F11", Key(vk::F11), Ext(133)},
      {"F12", Key(vk::F12), Ext(134)},
      {"Shift+F1", Key(vk::F1, 0, shift), Ext(84)},
      {"Ctrl+F1", Key(vk::F1, 0, lctrl), Ext(94)},
      {"Alt+F1", Key(vk::F1, 0, lalt), Ext(104)},
      {"Alt+F10", Key(vk::F10, 0, ctl::RightAlt), Ext(113)},
      {"Shift+F12", Key(vk::F12, 0, shift), Ext(136)},
      {"Home", Key(vk::Home, 0, grey, 71), Ext(71)},
      {"End", Key(vk::End, 0, grey, 79), Ext(79)},
      {"Left", Key(vk::Left, 0, grey, 75), Ext(75)},
      {"Right", Key(vk::Right, 0, grey, 77), Ext(77)},
      {"Up", Key(vk::Up), Ext(72)},
      {"Down", Key(vk::Down), Ext(80)},
      {"PgUp", Key(vk::Prior), Ext(73)},
      {"PgDn", Key(vk::Next), Ext(81)},
      {"Insert", Key(vk::Insert), Ext(82)},
      {"Delete", Key(vk::Delete, 0, grey, 83), Ext(83)},
      {"keypad Left, NumLock off", Key(vk::Left, 0, 0, 75), Ext(75)},
      {"Shift+Home", Key(vk::Home, 0, shift), Ext(71)},
      {"Ctrl+Left", Key(vk::Left, 0, lctrl), Ext(115)},
      {"Ctrl+Right", Key(vk::Right, 0, ctl::RightCtrl), Ext(116)},
      {"Ctrl+End", Key(vk::End, 0, lctrl), Ext(117)},
      {"Ctrl+Home", Key(vk::Home, 0, lctrl), Ext(119)},
      {"Ctrl+PgUp", Key(vk::Prior, 0, lctrl), Ext(132)},
      {"Ctrl+Delete", Key(vk::Delete, 0, lctrl), Ext(147)},
      {"Alt+Left", Key(vk::Left, 0, lalt), Ext(155)},
      {"Alt+Delete", Key(vk::Delete, 0, lalt), Ext(163)},
      {"Shift+Tab", Key(vk::Tab, u'\t', shift), Ext(15)},
      {"key given without its scan code", Key(vk::F1 + 1, 0, 0, 0), Ext(60)},
  };
  for (const auto& c : cases) EXPECT_EQ(FromKeyRecord(c.Record), c.Codes) << c.What;
}

TEST(WinConsoleKeys, CharactersAndControlKeys) {
  // Enter and Backspace go by the key and not by the character: Ctrl+Enter carries a line feed and
  // must still give "\r", and Ctrl+Backspace carries 0x7F and must give "\b". AltGr arrives as
  // right Alt plus left Ctrl, and its character must pass, whereas left Alt with a letter gives
  // nothing. A lone surrogate half has no byte in the code page and is dropped.
  const std::vector<KeyCase> cases = {
      {"a", Key('A', u'a'), "a"},
      {"Shift+A", Key('A', u'A', ctl::Shift), "A"},
      {"digit", Key('7', u'7'), "7"},
      {"blank", Key(' ', u' '), " "},
      {"ñ", Key(0xC0, u'ñ'), "\xA4"},
      {"Ñ", Key(0xC0, u'Ñ', ctl::Shift), "\xA5"},
      {"á", Key('A', u'á'), "\xA0"},
      {"é", Key('E', u'é'), "\x82"},
      {"ü", Key(0xBA, u'ü'), "\x81"},
      {"ç", Key(0xBF, u'ç'), "\x87"},
      {"¿", Key(0xDD, u'¿'), "\xA8"},
      {"¡", Key(0xDD, u'¡'), "\xAD"},
      {"ß", Key(0xDB, u'ß'), "\xE1"},
      {"½", Key(0xDC, u'½'), "\xAB"},
      {"Enter", Key(vk::Return, u'\r', 0, 28), "\r"},
      {"keypad Enter", Key(vk::Return, u'\r', ctl::Enhanced), "\r"},
      {"Ctrl+Enter", Key(vk::Return, u'\n', ctl::LeftCtrl), "\r"},
      {"Backspace", Key(vk::Back, u'\b', 0, 14), "\b"},
      {"Ctrl+Backspace", Key(vk::Back, 0x7F, ctl::LeftCtrl), "\b"},
      {"Esc", Key(vk::Escape, 0x1B, 0, 1), "\x1b"},
      {"Esc without its character, as wine gives it", Key(vk::Escape, 0, 0, 1), "\x1b"},
      {"Ctrl+[", Key(0xDB, 0x1B, ctl::LeftCtrl), "\x1b"},
      {"Tab", Key(vk::Tab, u'\t'), "\t"},
      {"Ctrl+A", Key('A', 1, ctl::LeftCtrl), "\x01"},
      {"AltGr+2 on a Spanish keyboard", Key('2', u'@', ctl::RightAlt | ctl::LeftCtrl), "@"},
      {"AltGr+E", Key('E', u'€', ctl::RightAlt | ctl::LeftCtrl), ""},  // no euro in code page 850
      {"Alt+A", Key('A', u'a', ctl::LeftAlt), ""},
      {"Shift alone", Key(0x10, 0, ctl::Shift), ""},
      {"Ctrl alone", Key(0x11, 0, ctl::LeftCtrl), ""},
      {"Alt alone", Key(vk::Menu, 0, ctl::LeftAlt), ""},
      {"a key the console could not name", Key(0, 0), ""},
      {"Ctrl+2 gives 0, which would start an extended key", Key('2', 0, ctl::LeftCtrl), ""},
      {"character beyond code page 850", Key(0, u'Ω'), ""},
      {"high half of a pair", Key(0, static_cast<char16_t>(0xD83D)), ""},
      {"low half of a pair", Key(0, static_cast<char16_t>(0xDE00)), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FromKeyRecord(c.Record), c.Codes) << c.What;
}

// A release is ignored even when it carries a character, as the first record does. The exception
// needs both the Alt key itself and a character on its release.
TEST(WinConsoleKeys, ReleasesGiveNothingButAnAltComposedCharacter) {
  KeyRecord up = Key('A', u'a');
  up.Down = false;
  EXPECT_EQ(FromKeyRecord(up), "");
  KeyRecord f1 = Key(vk::F1);
  f1.Down = false;
  EXPECT_EQ(FromKeyRecord(f1), "");
  // Alt held, 1 6 4 on the keypad, Alt released: the character is on the release.
  KeyRecord alt = Key(vk::Menu, u'ñ');
  alt.Down = false;
  EXPECT_EQ(FromKeyRecord(alt), "\xA4");
}

// The repeat applies to the whole code and not to its bytes: Left twice is 0, 75, 0, 75. Repeating
// the bytes one by one would give 0, 0, 75, 75, which a reader would split into the wrong keys.
TEST(WinConsoleKeys, RepeatCountRepeatsTheCode) {
  KeyRecord x = Key('X', u'x');
  x.Repeat = 3;
  EXPECT_EQ(FromKeyRecord(x), "xxx");
  KeyRecord left = Key(vk::Left);
  left.Repeat = 2;
  EXPECT_EQ(FromKeyRecord(left), Ext(75) + Ext(75));
  KeyRecord none = Key('X', u'x');
  none.Repeat = 0;  // a record injected without a count still counts once
  EXPECT_EQ(FromKeyRecord(none), "x");
}

// Virtual key 0 leaves the character as the only source, so this checks the way back through
// Cp850ToUnicode. A character standing at two bytes of the table would fail here, since one of the
// two could not come back.
TEST(WinConsoleKeys, EveryPrintableCodePageCharacterComesThroughAsItsByte) {
  for (int b = 32; b < 256; ++b) {
    if (b == 127) continue;
    const char32_t ch = Cp850ToUnicode[b];
    // This must hold before the cast to char16_t below, which would silently cut a larger code
    // point down to its low 16 bits.
    ASSERT_LT(ch, 0x10000u);
    EXPECT_EQ(FromKeyRecord(Key(0, static_cast<char16_t>(ch))), std::string(1, static_cast<char>(b))) << "byte " << b;
  }
}

namespace {

// X and Y are cells of the console buffer, not of the screen. Buttons is the state of the buttons
// at that moment, and with Flags 0 the record reports a change in it.
MouseRecord At(int x, int y, uint32_t buttons = 0, uint32_t flags = 0) {
  MouseRecord m;
  m.X = x;
  m.Y = y;
  m.Buttons = buttons;
  m.Flags = flags;
  return m;
}

using Events = std::vector<mouse::Event>;

// The tracker goes in by reference and carries the last cell and the buttons from one call to the
// next, so the order of the Feed calls in a test matters. With the default origin, buffer cells
// and screen cells are the same.
Events Feed(MouseTracker& t, const MouseRecord& m, int originX = 0, int originY = 0) {
  return FromMouseRecord(m, originX, originY, t);
}

::testing::AssertionResult Same(const Events& got, const Events& want) {
  // The sizes must agree before the loop, which uses got's index on want as well.
  if (got.size() != want.size()) return ::testing::AssertionFailure() << got.size() << " events, expected " << want.size();
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i].Kind != want[i].Kind || got[i].Col != want[i].Col || got[i].Row != want[i].Row)
      return ::testing::AssertionFailure() << "event " << i << ": kind " << int(got[i].Kind) << " at " << got[i].Col
                                           << "," << got[i].Row;
  return ::testing::AssertionSuccess();
}

// One bit for each button, so both held down are Left | Right = 3, and a press or a release shows
// as one bit changing between two records.
constexpr uint32_t Left = 0x0001, Right = 0x0002;

}  // namespace

TEST(WinConsoleMouse, AClickIsAMoveThenAPressThenARelease) {
  MouseTracker t;
  EXPECT_TRUE(Same(Feed(t, At(31, 19, 0, mouse_flag::Moved)), {{mouse::PointerMoved, 31, 19}}));
  // The pointer is already at (31, 19) from the record before, so the new button bit is the only
  // difference and no move comes first.
  EXPECT_TRUE(Same(Feed(t, At(31, 19, Left)), {{mouse::ButtonPressed, 31, 19}}));
  EXPECT_TRUE(Same(Feed(t, At(31, 19, 0)), {{mouse::ButtonReleased, 31, 19}}));
  // A press that arrives without a move record before it still moves first.
  EXPECT_TRUE(Same(Feed(t, At(2, 22, Left)), {{mouse::PointerMoved, 2, 22}, {mouse::ButtonPressed, 2, 22}}));
}

TEST(WinConsoleMouse, MovesCountOnlyFromCellToCell) {
  MouseTracker t;
  // The result is dropped on purpose: this call only brings the tracker to (5, 5), so that the
  // same record again has nothing to report.
  Feed(t, At(5, 5, 0, mouse_flag::Moved));
  EXPECT_TRUE(Same(Feed(t, At(5, 5, 0, mouse_flag::Moved)), {}));
  EXPECT_TRUE(Same(Feed(t, At(6, 5, 0, mouse_flag::Moved)), {{mouse::PointerMoved, 6, 5}}));
  // Dragging: moves with the button down give moves, no further presses.
  Feed(t, At(6, 5, Left));
  // Left is set here as it was in the record before, so no bit has changed and only the cell
  // differs.
  EXPECT_TRUE(Same(Feed(t, At(7, 5, Left, mouse_flag::Moved)), {{mouse::PointerMoved, 7, 5}}));
  EXPECT_TRUE(Same(Feed(t, At(7, 5, 0)), {{mouse::ButtonReleased, 7, 5}}));
}

TEST(WinConsoleMouse, ButtonsPressAndReleaseEachAndDoubleClicksPress) {
  MouseTracker t;
  Feed(t, At(1, 1, 0, mouse_flag::Moved));
  EXPECT_TRUE(Same(Feed(t, At(1, 1, Left)), {{mouse::ButtonPressed, 1, 1}}));
  // Left was already down, so Right's bit is the only new one and there is a single press. In the
  // next record Left's bit is gone while Right's stays, which makes a single release.
  EXPECT_TRUE(Same(Feed(t, At(1, 1, Left | Right)), {{mouse::ButtonPressed, 1, 1}}));
  EXPECT_TRUE(Same(Feed(t, At(1, 1, Right)), {{mouse::ButtonReleased, 1, 1}}));
  EXPECT_TRUE(Same(Feed(t, At(1, 1, 0)), {{mouse::ButtonReleased, 1, 1}}));
  // The second press of a double click comes flagged as such.
  EXPECT_TRUE(Same(Feed(t, At(1, 1, Left, mouse_flag::DoubleClick)), {{mouse::ButtonPressed, 1, 1}}));
}

TEST(WinConsoleMouse, WheelGivesNothingAndChangesNothing) {
  MouseTracker t;
  Feed(t, At(4, 4, 0, mouse_flag::Moved));
  // The wheel's distance sits in the high word of the button state.
  EXPECT_TRUE(Same(Feed(t, At(9, 9, 0x00780000u | Left, mouse_flag::Wheeled)), {}));
  EXPECT_TRUE(Same(Feed(t, At(9, 9, 0xFF880000u, mouse_flag::HWheeled)), {}));
  // The wheel records were at (9, 9) and the first had Left set in its low word. Had the tracker
  // taken over the cell, the click below would begin with a move; had it taken over the button,
  // the press would be no change and would be lost.
  EXPECT_EQ(t.Col, 4);
  EXPECT_EQ(t.Buttons, 0u);
  EXPECT_TRUE(Same(Feed(t, At(4, 4, Left)), {{mouse::ButtonPressed, 4, 4}}));
}

TEST(WinConsoleMouse, CellsAreScreenCellsKeptOnTheScreen) {
  MouseTracker t;
  // The screen's top-left cell is buffer cell (10, 100): a scrolled console.
  EXPECT_TRUE(Same(Feed(t, At(41, 119, 0, mouse_flag::Moved), 10, 100), {{mouse::PointerMoved, 31, 19}}));
  // Less the origin this is (190, 50), beyond the 80 by 25 screen, so it is held at the last cell,
  // (79, 24). The next record comes to (-7, -97) and is held at (0, 0).
  EXPECT_TRUE(Same(Feed(t, At(200, 150, 0, mouse_flag::Moved), 10, 100), {{mouse::PointerMoved, 79, 24}}));
  EXPECT_TRUE(Same(Feed(t, At(3, 3, 0, mouse_flag::Moved), 10, 100), {{mouse::PointerMoved, 0, 0}}));
}

TEST(WinConsoleScreen, CellsShowTheirGlyphsAndColours) {
  struct Case {
    crt::Cell Cell;
    char16_t Char;
    uint16_t Attributes;
  };
  // The low four bits of an attribute are the text colour, the next three the background, and the
  // top bit is blink. Dropping blink turns 0xF1 into 0x71. A blank shows no text colour, so 0x17
  // can become 0x1F without a visible change; a letter with 0x17 must keep it.
  const std::vector<Case> cases = {
      {{'Z', 0x1B}, u'Z', 0x1B},        // light cyan on blue
      {{0xA4, 0x1E}, u'ñ', 0x1E},       // yellow on blue
      {{0xB0, 0x07}, u'\u2591', 0x07},  // light shade
      {{0x1F, 0x2F}, u'\u25BC', 0x2F},  // DOS glyph of 31, white on green
      {{0x00, 0x10}, u' ', 0x10},       // byte 0 is a blank
      {{0xF0, 0x13}, u'-', 0x13},       // soft hyphen, visible
      {{0x0D, 0x0C}, u'\u266A', 0x0C},  // a control byte never reaches the console
      {{'x', 0xF1}, u'x', 0x71},        // the blink bit is no bright background
      {{' ', 0x17}, u' ', 0x1F},        // a grey blank on blue: white, the same look
      {{0x00, 0x27}, u' ', 0x2F},
      {{'a', 0x17}, u'a', 0x17},        // grey text stays grey
      {{' ', 0x07}, u' ', 0x07},        // on black nothing changes
  };
  for (const auto& c : cases) {
    const ConsoleCell got = ToConsoleCell(c.Cell);
    // As integers the two characters appear as code numbers in a failure message.
    EXPECT_EQ(static_cast<int>(got.Char), static_cast<int>(c.Char)) << "byte " << int(c.Cell.Ch);
    EXPECT_EQ(got.Attributes, c.Attributes) << "byte " << int(c.Cell.Ch);
  }
}

TEST(WinConsoleCursor, ShapesAndCursorInfo) {
  struct Case {
    uint16_t Shape;
    uint32_t Size;
    bool Visible;
  };
  const std::vector<Case> toInfo = {
      {0x0607, 25, true},   // underline
      {0x0007, 100, true},  // whole cell
      {0x0407, 50, true},   // lower half
      {0x0707, 12, true},   // one line
      {0x2000, 25, false},  // off
      {0x2607, 25, false},  // off, whatever the lines
      {0x0702, 100, true},  // start below end wraps round the cell
  };
  for (const auto& c : toInfo) {
    const CursorInfo info = CursorFromShape(c.Shape);
    EXPECT_EQ(info.Visible, c.Visible) << std::hex << c.Shape;
    if (c.Visible) {
      EXPECT_EQ(info.Size, c.Size) << std::hex << c.Shape;
    }
    // This holds for a hidden cursor too, because the Windows console refuses a cursor size
    // outside 1 to 100 whether or not the cursor is visible.
    EXPECT_GE(info.Size, 1u);
    EXPECT_LE(info.Size, 100u);
  }
  EXPECT_EQ(ShapeFromCursor({25, true}), 0x0607);  // the console's default
  EXPECT_EQ(ShapeFromCursor({100, true}), 0x0007);
  EXPECT_EQ(ShapeFromCursor({50, true}), 0x0407);
  EXPECT_EQ(ShapeFromCursor({1, true}), 0x0707);
  EXPECT_EQ(ShapeFromCursor({25, false}), 0x2000);
  // A cursor read as a shape and set again looks the same, to the eighth.
  for (uint32_t size = 1; size <= 100; ++size) {
    // Sizes fall into steps of one line, 12.5 percent, hence the tolerance of 13. Size 1 becomes
    // 0x0707 and comes back as 12, a difference of 11.
    const CursorInfo back = CursorFromShape(ShapeFromCursor({size, true}));
    EXPECT_TRUE(back.Visible);
    EXPECT_NEAR(static_cast<int>(back.Size), static_cast<int>(size), 13) << size;  // within an eighth
  }
}

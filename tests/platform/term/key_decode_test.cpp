// The terminal input decoders: characters, ncurses key codes, unknown escape
// sequences and mouse reports turned into DOS codes.
#include "platform/term/key_decode.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>

namespace {

std::string Ext(uint8_t scan) { return std::string{'\0', static_cast<char>(scan)}; }
// A key with no code of its own: ends a wait for any key, nothing else.
const std::string Other = Ext(keys::ScanOther);

TEST(KeyDecoders, CharactersBecomeCodePage850) {
  struct Case {
    char32_t ch;
    std::string dos;
  } cases[] = {
      {U'a', "a"},          {U'Z', "Z"},          {U' ', " "},          {U'~', "~"},
      {U'ñ', "\xA4"},       {U'Ñ', "\xA5"},       {U'é', "\x82"},       {U'ó', "\xA2"},
      {U'ü', "\x81"},       {U'¿', "\xA8"},       {U'¡', "\xAD"},       {U'ç', "\x87"},
      {U'§', "\xF5"},       {U'€', Other},        {U'ő', Other},        {U'☺', Other},
      {U'\r', "\r"},        {U'\n', "\r"},        {8, "\b"},            {127, "\b"},
      {27, "\x1b"},         {9, "\t"},            {1, "\x01"},          {0, Other},  // Ctrl+Space
      {12, "\x0c"},         {19, "\x13"},         {17, "\x11"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keys::FromChar(c.ch), c.dos) << "U+" << std::hex << static_cast<uint32_t>(c.ch);
  }
}

TEST(KeyDecoders, KeyCodesBecomeExtendedKeys) {
  struct Case {
    int code;
    std::string dos;
  } cases[] = {
      {KEY_F(1), Ext(59)},   {KEY_F(2), Ext(60)},   {KEY_F(3), Ext(61)},   {KEY_F(4), Ext(62)},
      {KEY_F(5), Ext(63)},   {KEY_F(6), Ext(64)},   {KEY_F(7), Ext(65)},   {KEY_F(8), Ext(66)},
      {KEY_F(9), Ext(67)},   {KEY_F(10), Ext(68)},  {KEY_HOME, Ext(71)},   {KEY_END, Ext(79)},
      {KEY_LEFT, Ext(75)},   {KEY_RIGHT, Ext(77)},  {KEY_UP, Ext(72)},     {KEY_DOWN, Ext(80)},
      {KEY_IC, Ext(82)},     {KEY_DC, Ext(83)},     {KEY_PPAGE, Ext(73)},  {KEY_NPAGE, Ext(81)},
      {KEY_BACKSPACE, "\b"}, {KEY_ENTER, "\r"},
      // DOS gives F11, F12 and Shift+Tab codes of their own.
      {KEY_F(11), Ext(133)}, {KEY_F(12), Ext(134)}, {KEY_BTAB, Ext(15)},
      // Keys the program has no use for still are keys.
      {KEY_F(13), Other},    {KEY_F(24), Other},    {KEY_SLEFT, Other},    {KEY_SRIGHT, Other},
      {KEY_A1, Other},       {KEY_B2, Other},       {KEY_MAX + 7, Other},
      // What is no key gives nothing.
      {KEY_RESIZE, ""},      {KEY_MOUSE, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(keys::FromKeyCode(c.code), c.dos) << "key code " << c.code;
}

TEST(KeyDecoders, CommonCursorKeyFormsAreBound) {
  struct Case {
    const char* seq;
    int code;
  } needed[] = {{"\x1b[D", KEY_LEFT},  {"\x1bOD", KEY_LEFT},  {"\x1b[C", KEY_RIGHT}, {"\x1bOC", KEY_RIGHT},
                {"\x1b[1~", KEY_HOME}, {"\x1b[H", KEY_HOME},  {"\x1bOH", KEY_HOME},  {"\x1b[4~", KEY_END},
                {"\x1b[F", KEY_END},   {"\x1bOF", KEY_END},   {"\x1b[3~", KEY_DC},   {"\x1bOP", KEY_F(1)},
                {"\x1b[20~", KEY_F(9)}, {"\x1b[24~", KEY_F(12)}, {"\x1b[Z", KEY_BTAB}};
  for (const auto& n : needed) {
    bool found = false;
    for (const auto& s : keys::ExtraSequences())
      if (std::string(s.Sequence) == n.seq) {
        found = true;
        EXPECT_EQ(s.KeyCode, n.code) << n.seq + 1;
      }
    EXPECT_TRUE(found) << n.seq + 1;
  }
  // Every bound sequence gives a key with a code of its own.
  for (const auto& s : keys::ExtraSequences()) {
    const std::string dos = keys::FromKeyCode(s.KeyCode);
    EXPECT_FALSE(dos.empty()) << s.Sequence + 1;
    EXPECT_NE(dos, Other) << s.Sequence + 1;
  }
}

TEST(KeyDecoders, WhatFollowsAnUnmatchedEsc) {
  using keys::EscapeTail;
  struct Case {
    std::u32string after;
    EscapeTail tail;
  } cases[] = {
      {U"", EscapeTail::Esc},           // the Esc key alone
      {U"\x1b", EscapeTail::Esc},       // Esc pressed twice
      {U"[", EscapeTail::NeedMore},     {U"[1", EscapeTail::NeedMore},
      {U"[1;5", EscapeTail::NeedMore},  {U"[1;5D", EscapeTail::Key},  // Ctrl+Left
      {U"[1;2P", EscapeTail::Key},      {U"[23~", EscapeTail::Key},   // Shift+F1, F11
      {U"O", EscapeTail::NeedMore},     {U"O5D", EscapeTail::Key},
      {U"x", EscapeTail::Key},          // Alt+x
      {U"ñ", EscapeTail::Key},          {U"[\r", EscapeTail::Key},  // a broken sequence
      // Pointer reports nobody decodes are no keys: X10 (three bytes after
      // ESC [ M) and SGR.
      {U"[M", EscapeTail::NeedMore},    {U"[M ", EscapeTail::NeedMore},
      {U"[M C", EscapeTail::NeedMore},  {U"[M C5", EscapeTail::Report},
      {U"[<0;3", EscapeTail::NeedMore}, {U"[<0;3;4M", EscapeTail::Report},
      {U"[<35;3;4m", EscapeTail::Report},
  };
  for (const auto& c : cases) EXPECT_EQ(keys::ClassifyEscape(c.after), c.tail) << c.after.size();
  // A runaway parameter string ends the sequence too.
  EXPECT_EQ(keys::ClassifyEscape(U"[" + std::u32string(40, U'1')), EscapeTail::Key);
}

TEST(KeyDecoders, KeypadKeysInApplicationModeTypeWhatTheyShow) {
  // The VT100 keypad in application mode: ESC O, then p to y for 0 to 9,
  // j * k + l , m - n . o / X = and M for Enter.
  const std::string final = "pqrstuvwxyjklmnoXM";
  const std::string shows = "0123456789*+,-./=\r";
  ASSERT_EQ(keys::KeypadKeys().size(), final.size());
  for (size_t i = 0; i < final.size(); ++i) {
    const std::string seq = std::string("\x1bO") + final[i];
    bool found = false;
    for (const auto& k : keys::KeypadKeys()) {
      if (k.Sequence != seq) continue;
      found = true;
      EXPECT_EQ(k.Char, shows[i]) << seq.substr(1);
    }
    EXPECT_TRUE(found) << seq.substr(1);
  }
  // None of them is taken for a cursor or function key as well.
  for (const auto& k : keys::KeypadKeys())
    for (const auto& s : keys::ExtraSequences()) EXPECT_NE(std::string(k.Sequence), s.Sequence);
}

TEST(KeyDecoders, MouseReportsBecomeEvents) {
  using mouse::ButtonPressed, mouse::ButtonReleased, mouse::PointerMoved;
  struct Step {
    unsigned long state;
    int col, row;
    std::vector<uint8_t> kinds;
  } steps[] = {
      {BUTTON1_PRESSED, 10, 5, {PointerMoved, ButtonPressed}},  // first report: a new cell
      {BUTTON1_RELEASED, 10, 5, {ButtonReleased}},
      {REPORT_MOUSE_POSITION, 11, 5, {PointerMoved}},
      {REPORT_MOUSE_POSITION, 11, 5, {}},  // same cell
      {REPORT_MOUSE_POSITION, 11, 6, {PointerMoved}},
      {BUTTON3_PRESSED, 11, 6, {ButtonPressed}},
      {BUTTON3_RELEASED, 20, 19, {PointerMoved, ButtonReleased}},
      {BUTTON1_CLICKED, 20, 19, {ButtonPressed, ButtonReleased}},
      {BUTTON4_PRESSED, 30, 2, {}},  // wheel
      {REPORT_MOUSE_POSITION, 20, 19, {}},  // the wheel step did not move the remembered cell
  };
  int lastCol = -1, lastRow = -1;
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << "report at " << s.col << "," << s.row);
    auto events = keys::FromMouse(s.state, s.col, s.row, lastCol, lastRow);
    ASSERT_EQ(events.size(), s.kinds.size());
    for (size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].Kind, s.kinds[i]);
      EXPECT_EQ(events[i].Col, s.col);
      EXPECT_EQ(events[i].Row, s.row);
    }
  }
}

TEST(KeyDecoders, PointerTrackingOnlyWhereReportsAreDecoded) {
  struct Case {
    const char* kmous;
    const char* name;
    bool decoded;
  } cases[] = {
      {"\x1b[<", "xterm-256color", true}, {"\x1b[M", "tmux-256color", true}, {"\x1b[M", "screen", true},
      {"", "xterm-color", true},           {"", "vt100", false},              {"", "vt220", false},
      {"", "dumb", false},                 {"\x1b[M", "linux", true},
  };
  for (const auto& c : cases) EXPECT_EQ(keys::PointerReportsDecoded(c.kmous, c.name), c.decoded) << c.name;
}

}  // namespace

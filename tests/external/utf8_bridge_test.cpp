#include "external/utf8_bridge.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8Bridge, NotepadTextBecomesUtf8WithLineFeeds) {
  // é ñ ’ € and an undefined code (0x81), each line ended by CR LF.
  const std::string ansi = "caf\xE9 > ni\xF1o\r\nit\x92s \x80\x81\r\n";
  EXPECT_EQ(Windows1252ToUtf8(ansi), "café > niño\nit’s €\xC2\x81\n");
}

TEST(Utf8Bridge, RoundTripKeepsEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b)
    if (b != '\r' && b != '\n') all += static_cast<char>(b);
  all += "\r\n";
  EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(all)), all);
}

TEST(Utf8Bridge, SavedTextComesBackAsWindows1252) {
  struct Case {
    std::string utf8, ansi;
  };
  const Case cases[] = {
      {"é ñ ’\n", "\xE9 \xF1 \x92\r\n"},
      {"Ω ≠ 漢 😀\n", "? ? ? ?\r\n"},             // no Windows-1252 form
      {"a\r\nb\n", "a\r\nb\r\n"},                 // either line end
      {"last line", "last line\r\n"},             // saved without a final line end
      {"\xEF\xBB\xBFhola\n", "hola\r\n"},         // a byte-order mark is not text
      {"bad \xC3 byte\n", "bad ? byte\r\n"},      // malformed UTF-8
      {"", ""},
      // Accents saved apart from their letters are one character with them.
      {"cafe\xCC\x81 > nin\xCC\x83o\n", "caf\xE9 > ni\xF1o\r\n"},
      {"caf\xC3\xA9 > ni\xC3\xB1o\n", "caf\xE9 > ni\xF1o\r\n"},
      {"S\xCC\x8C U\xCC\x88\xCC\x81\n", "\x8A ?\r\n"},  // Š is in Windows-1252, Ǘ is not
      {"x\xCC\x81\n", "x?\r\n"},                           // a mark that composes with nothing
      {"\xCC\x81" "a\n", "?a\r\n"},                         // nor before the first letter
      {"e\n\xCC\x81\n", "e\r\n?\r\n"},                     // nor across a line end
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.ansi) << c.utf8;
}

}  // namespace

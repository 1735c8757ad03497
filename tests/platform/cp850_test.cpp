/*
 * Checks the code page 850 conversions in both directions, from byte to character and back, and
 * onward through UTF-8. The table tests walk the byte values, so a wrong entry shows up as a
 * failed round trip or a character used twice. Separate cases cover what may reach the screen,
 * broken UTF-8 input and literals converted from source text.
 */
#include "platform/cp850.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/keys.h"
#include "text/short_text.h"

namespace {

TEST(Cp850Table, EveryByteComesBackFromItsCharacter) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    char32_t ch = Cp850ToUnicode[b];
    auto back = UnicodeToCp850(ch);
    ASSERT_TRUE(back.has_value()) << b;
    // The DOS glyphs of 20 and 21 are the pilcrow and section sign, which are
    // printable bytes too; those map to the printable byte.
    if (b == 20) {
      EXPECT_EQ(*back, 0xF4);
    } else if (b == 21) {
      EXPECT_EQ(*back, 0xF5);
    } else {
      EXPECT_EQ(*back, b) << "byte " << b;
      // Bytes 20 and 21 stay out of the set, because their characters turn up again at 0xF4 and
      // 0xF5 and would count as repeats.
      EXPECT_TRUE(seen.insert(ch).second) << "character of byte " << b << " used twice";
    }
  }
}

TEST(Cp850Table, KnownCharacters) {
  struct Case {
    uint8_t byte;
    char32_t ch;
  } cases[] = {{0x41, U'A'},   {0x82, U'é'},   {0xA2, U'ó'},   {0xA4, U'ñ'},   {0xA3, U'ú'},   {0xA5, U'Ñ'},
               {0xB5, U'Á'},   {0x90, U'É'},   {0xE9, U'Ú'},   {0x9F, U'ƒ'},   {0xD5, U'ı'},   {0xC4, U'─'},
               {0xCD, U'═'},   {0xDB, U'█'},   {0xFF, U'\u00A0'}, {0x1F, U'▼'}, {0x01, U'☺'},   {0x7F, U'⌂'},
               {0xF0, U'\u00AD'}, {0xAE, U'«'}, {0xF5, U'§'},   {0xF4, U'¶'}};
  for (const auto& c : cases) EXPECT_EQ(Cp850ToUnicode[c.byte], c.ch) << int(c.byte);
}

TEST(Cp850Table, ScreenNeverGetsAControlCharacter) {
  for (int b = 0; b < 256; ++b) {
    char32_t ch = Cp850DisplayChar(static_cast<uint8_t>(b));
    EXPECT_FALSE(ch < 32 || (ch >= 0x7F && ch < 0xA0)) << "byte " << b;
  }
  EXPECT_EQ(Cp850DisplayChar(0), U' ');
  EXPECT_EQ(Cp850DisplayChar(0xF0), U'-');
  EXPECT_EQ(Cp850DisplayChar(31), U'▼');
}

TEST(Cp850Table, Utf8RoundTripForEveryByte) {
  for (int b = 1; b < 256; ++b) {
    std::string utf8;
    AppendUtf8(utf8, Cp850ToUnicode[b]);
    size_t pos = 0;
    EXPECT_EQ(NextUtf8(utf8, pos), Cp850ToUnicode[b]);
    EXPECT_EQ(pos, utf8.size());
  }
}

TEST(Cp850Table, MalformedUtf8DoesNotOverrun) {
  std::string bad[] = {"\xC3", "\xE2\x82", "\xF0\x9F\x98", "\x80", "\xFF\xFE"};
  for (const auto& s : bad) {
    // Each call must move pos forward even on a broken sequence, or this loop would not end, and
    // must stop exactly at the end of the string.
    size_t pos = 0;
    while (pos < s.size()) EXPECT_EQ(NextUtf8(s, pos), U'\uFFFD');
    EXPECT_EQ(pos, s.size());
  }
}

TEST(Cp850Literal, SourceTextBecomesCodePageBytes) {
  EXPECT_EQ(Cp850("Marrón; Castaño; Café").Str(), "Marr\xA2n; Casta\xA4o; Caf\x82");
  // The euro sign has no byte in this table, and its three UTF-8 bytes give a single question
  // mark.
  EXPECT_EQ(Cp850("€").Str(), "?");
}

}  // namespace

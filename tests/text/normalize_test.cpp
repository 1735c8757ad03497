/*
 * Checks trimming and upper-casing of code page 850 texts, comparing results byte by byte. Inputs
 * are either raw bytes or UTF-8 literals passed through Cp850. Both functions return a new text,
 * so the tests also compare the argument with a copy taken before the call, and texts of the full
 * 255 characters show that nothing is lost at the limit.
 */
#include "text/normalize.h"

#include <string>
#include <vector>

#include "support/fixture.h"

namespace {

class NormalizeTest : public ZorvaTest {};

std::string Bytes(const ShortText& t) { return t.Str(); }

TEST_F(NormalizeTest, TrimSpacesCases) {
  struct Case {
    std::string In, Out;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {" ", ""},
      {"      ", ""},
      {"  a  b  ", "a  b"},
      {"abc", "abc"},
      {" abc", "abc"},
      {"abc ", "abc"},
      {"\tabc", "\tabc"},            // a tab is text
      {"abc  \t", "abc  \t"},        // the last character is no space
      {"  abc  \t  ", "abc  \t"},
      {"\xFF" "abc\xFF", "\xFF" "abc\xFF"},  // code page 850 no-break space is text
      {" \xA0rbol ", "\xA0rbol"},
  };
  for (const auto& c : cases) {
    ShortText in(c.In);
    ShortText before = in;
    EXPECT_EQ(Bytes(TrimSpaces(in)), c.Out) << "input [" << c.In << "]";
    EXPECT_EQ(in, before);
  }
}

TEST_F(NormalizeTest, TrimSpacesKeepsAFullText) {
  // 1 + 253 + 1 = 255 characters with no space at either end, so nothing may be cut.
  std::string full = "x" + std::string(253, 'a') + "y";
  ASSERT_EQ(full.size(), 255u);
  EXPECT_EQ(Bytes(TrimSpaces(ShortText(full))), full);
  std::string padded = " " + std::string(253, 'b') + " ";
  EXPECT_EQ(Bytes(TrimSpaces(ShortText(padded))), std::string(253, 'b'));
}

TEST_F(NormalizeTest, UpperCaseWords) {
  struct Case {
    const char* In;
    const char* Out;
  };
  // Rows that are equal on both sides hold characters that must stay as they are: capitals,
  // digits, box drawing, and letters such as æ and ø that are not raised although Æ and Ø exist in
  // the code page.
  const std::vector<Case> cases = {
      {"", ""},
      {"árbol", "ÁRBOL"},
      {"niño", "NIÑO"},
      {"ça", "ÇA"},
      {"Castaño", "CASTAÑO"},
      {"Café, Flores", "CAFÉ, FLORES"},
      {"pingüino", "PINGÜINO"},
      {"ÀÉÎÕÜ", "ÀÉÎÕÜ"},
      {"æøðþßÿı", "æøðþßÿı"},
      {"ÆØÐÞ", "ÆØÐÞ"},
      {"ƒµªº", "ƒµªº"},
      {"123 ;.,!?", "123 ;.,!?"},
      {"╔═╗│", "╔═╗│"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Bytes(UpperCase850(Cp850(c.In))), Bytes(Cp850(c.Out))) << c.In;
  }
}

// Every byte value, against a table typed from code page 850's letter pairs.
TEST_F(NormalizeTest, UpperCaseEveryByte) {
  struct Pair {
    uint8_t Lower, Capital;
  };
  const Pair pairs[] = {
      {0xA0, 0xB5}, {0x82, 0x90}, {0xA1, 0xD6}, {0xA2, 0xE0}, {0xA3, 0xE9}, {0x85, 0xB7}, {0x8A, 0xD4},
      {0x8D, 0xDE}, {0x95, 0xE3}, {0x97, 0xEB}, {0x83, 0xB6}, {0x88, 0xD2}, {0x8C, 0xD7}, {0x93, 0xE2},
      {0x96, 0xEA}, {0x84, 0x8E}, {0x89, 0xD3}, {0x8B, 0xD8}, {0x94, 0x99}, {0x81, 0x9A}, {0xC6, 0xC7},
      {0xE4, 0xE5}, {0xA4, 0xA5}, {0x87, 0x80}, {0xEC, 0xED}, {0x86, 0x8F},
  };
  uint8_t expected[256];
  // Start with each byte mapping to itself, then overwrite the letters. A byte missing from both
  // steps, such as 0x91 (æ), is thereby expected back unchanged.
  for (int c = 0; c < 256; ++c) expected[c] = static_cast<uint8_t>(c);
  for (int c = 'a'; c <= 'z'; ++c) expected[c] = static_cast<uint8_t>(c - 'a' + 'A');
  for (const Pair& p : pairs) expected[p.Lower] = p.Capital;

  for (int c = 0; c < 256; ++c) {
    ShortText one;
    // Pushed as a byte so that 0 makes a text of one character; a C string would end there and be
    // empty.
    one.PushBack(static_cast<uint8_t>(c));
    ShortText up = UpperCase850(one);
    ASSERT_EQ(up.Length(), 1u);
    EXPECT_EQ(up[0], expected[c]) << "byte 0x" << std::hex << c;
  }
}

TEST_F(NormalizeTest, UpperCaseKeepsAFullTextAndItsArgument) {
  std::string all;
  // Bytes 1 to 255 in order, so index k holds byte k + 1.
  for (int k = 0; k < 255; ++k) all.push_back(static_cast<char>(k + 1));
  ShortText in(all);
  ShortText before = in;
  ShortText up = UpperCase850(in);
  EXPECT_EQ(up.Length(), 255u);
  EXPECT_EQ(in, before);
  EXPECT_EQ(up[96], 'A');    // 'a' is byte 97, at index 96
  EXPECT_EQ(up[0xA3], 0xA5);  // ñ (0xA4) at index 0xA3
}

}  // namespace

#include "text/codepage.h"

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace {

// One row of the conversion set: Windows-1252 codes and the code page 850
// codes of the same characters, in the same order.
struct Row {
  const char* Characters;
  const char* Ansi;
  const char* Oem;
};

const Row ConversionSet[] = {
    {"á é í ó ú ý", "E1 E9 ED F3 FA FD", "A0 82 A1 A2 A3 EC"},
    {"Á É Í Ó Ú Ý", "C1 C9 CD D3 DA DD", "B5 90 D6 E0 E9 ED"},
    {"à è ì ò ù", "E0 E8 EC F2 F9", "85 8A 8D 95 97"},
    {"À È Ì Ò Ù", "C0 C8 CC D2 D9", "B7 D4 DE E3 EB"},
    {"â ê î ô û", "E2 EA EE F4 FB", "83 88 8C 93 96"},
    {"Â Ê Î Ô Û", "C2 CA CE D4 DB", "B6 D2 D7 E2 EA"},
    {"ä ë ï ö ü", "E4 EB EF F6 FC", "84 89 8B 94 81"},
    {"Ä Ë Ï Ö Ü", "C4 CB CF D6 DC", "8E D3 D8 99 9A"},
    {"ã õ ñ", "E3 F5 F1", "C6 E4 A4"},
    {"Ã Õ Ñ", "C3 D5 D1", "C7 E5 A5"},
    {"ç Ç", "E7 C7", "87 80"},
    {"å Å", "E5 C5", "86 8F"},
    {"¡ ¿ ¨ ´ ª º · ¬", "A1 BF A8 B4 AA BA B7 AC", "AD A8 F9 EF A6 A7 FA AA"},
};

std::vector<int> Hex(const char* list) {
  std::istringstream in(list);
  std::vector<int> out;
  int v;
  while (in >> std::hex >> v) out.push_back(v);
  return out;
}

using Table = std::array<int, 256>;

Table Identity() {
  Table t;
  for (int c = 0; c < 256; ++c) t[c] = c;
  return t;
}

Table ExpectedAnsiToOem() {
  Table t = Identity();
  for (const Row& r : ConversionSet) {
    auto a = Hex(r.Ansi), o = Hex(r.Oem);
    for (size_t k = 0; k < a.size(); ++k) t[a[k]] = o[k];
  }
  t[0x92] = 0x27;  // right single quotation mark, no such character in code page 850
  return t;
}

Table ExpectedOemToAnsi() {
  Table t = Identity();
  for (const Row& r : ConversionSet) {
    auto a = Hex(r.Ansi), o = Hex(r.Oem);
    for (size_t k = 0; k < a.size(); ++k) t[o[k]] = a[k];
  }
  return t;
}

// Source codes as listed in ranges.
std::vector<int> Ranges(std::vector<std::pair<int, int>> ranges) {
  std::vector<int> out;
  for (auto [from, to] : ranges)
    for (int c = from; c <= to; ++c) out.push_back(c);
  return out;
}

std::vector<int> ChangedBytes(const Table& t) {
  std::vector<int> out;
  for (int c = 0; c < 256; ++c)
    if (t[c] != c) out.push_back(c);
  return out;
}

ShortText Byte(int c) {
  ShortText t;
  t.PushBack(static_cast<uint8_t>(c));
  return t;
}

class CodePageTest : public ZorvaTest {};

TEST_F(CodePageTest, ExpectedTablesAgreeWithTheListedSourceCodes) {
  // A typing slip in the rows above would show here.
  for (const Row& r : ConversionSet) ASSERT_EQ(Hex(r.Ansi).size(), Hex(r.Oem).size()) << r.Characters;
  EXPECT_EQ(ChangedBytes(ExpectedAnsiToOem()),
            Ranges({{0x92, 0x92}, {0xA1, 0xA1}, {0xA8, 0xA8}, {0xAA, 0xAA}, {0xAC, 0xAC}, {0xB4, 0xB4},
                    {0xB7, 0xB7}, {0xBA, 0xBA}, {0xBF, 0xBF}, {0xC0, 0xC5}, {0xC7, 0xCF}, {0xD1, 0xD6},
                    {0xD9, 0xDD}, {0xE0, 0xE5}, {0xE7, 0xEF}, {0xF1, 0xF6}, {0xF9, 0xFD}}));
  EXPECT_EQ(ChangedBytes(ExpectedOemToAnsi()),
            Ranges({{0x80, 0x90}, {0x93, 0x97}, {0x99, 0x9A}, {0xA0, 0xA8}, {0xAA, 0xAA}, {0xAD, 0xAD},
                    {0xB5, 0xB7}, {0xC6, 0xC7}, {0xD2, 0xD4}, {0xD6, 0xD8}, {0xDE, 0xDE}, {0xE0, 0xE0},
                    {0xE2, 0xE5}, {0xE9, 0xED}, {0xEF, 0xEF}, {0xF9, 0xFA}}));
}

TEST_F(CodePageTest, AnsiToOemEveryByte) {
  Table expected = ExpectedAnsiToOem();
  for (int c = 0; c < 256; ++c) {
    ShortText out = AnsiToOem(Byte(c));
    ASSERT_EQ(out.Length(), 1u);
    EXPECT_EQ(out[0], expected[c]) << "Windows-1252 byte 0x" << std::hex << c;
  }
}

TEST_F(CodePageTest, OemToAnsiEveryByte) {
  Table expected = ExpectedOemToAnsi();
  for (int c = 0; c < 256; ++c) {
    ShortText out = OemToAnsi(Byte(c));
    ASSERT_EQ(out.Length(), 1u);
    EXPECT_EQ(out[0], expected[c]) << "code page 850 byte 0x" << std::hex << c;
  }
}

TEST_F(CodePageTest, WholeTextsByteByByte) {
  EXPECT_EQ(AnsiToOem(ShortText()).Length(), 0u);
  EXPECT_EQ(OemToAnsi(ShortText()).Length(), 0u);

  // Every byte in one text, so that no byte is converted twice or shifted.
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  ShortText text(all);
  ShortText oem = AnsiToOem(text), ansi = OemToAnsi(text);
  ASSERT_EQ(oem.Length(), 255u);
  ASSERT_EQ(ansi.Length(), 255u);
  Table toOem = ExpectedAnsiToOem(), toAnsi = ExpectedOemToAnsi();
  for (int c = 1; c < 256; ++c) {
    EXPECT_EQ(oem[c - 1], toOem[c]);
    EXPECT_EQ(ansi[c - 1], toAnsi[c]);
  }
  EXPECT_EQ(text.Str(), all);  // the argument is left alone
}

TEST_F(CodePageTest, RoundTrips) {
  // The 60 characters of the set come back as they were.
  for (const Row& r : ConversionSet)
    for (int a : Hex(r.Ansi)) EXPECT_EQ(OemToAnsi(AnsiToOem(Byte(a)))[0], a) << std::hex << a;
  // é
  EXPECT_EQ(AnsiToOem(Byte(0xE9))[0], 0x82);
  EXPECT_EQ(OemToAnsi(Byte(0x82))[0], 0xE9);
  // A typographic apostrophe comes back as a plain one.
  EXPECT_EQ(OemToAnsi(AnsiToOem("it\x92s")).Str(), "it's");
  // Bytes stored unconverted turn into the table character of their code:
  // “ as ô, € as Ç, en dash as û, no-break space as á.
  EXPECT_EQ(OemToAnsi(AnsiToOem("\x93\x80\x96\xA0")).Str(), "\xF4\xC7\xFB\xE1");
  // « is not converted.
  EXPECT_EQ(AnsiToOem(Byte(0xAB))[0], 0xAB);
}

}  // namespace

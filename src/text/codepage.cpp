#include "text/codepage.h"

#include <array>
#include <cstdint>

namespace {

struct Pair {
  uint8_t Ansi;  // Windows-1252
  uint8_t Oem;   // code page 850
};

// The same character in both code pages: accented Latin letters and eight signs.
constexpr Pair SameCharacter[] = {
    // á é í ó ú ý
    {0xE1, 0xA0}, {0xE9, 0x82}, {0xED, 0xA1}, {0xF3, 0xA2}, {0xFA, 0xA3}, {0xFD, 0xEC},
    // Á É Í Ó Ú Ý
    {0xC1, 0xB5}, {0xC9, 0x90}, {0xCD, 0xD6}, {0xD3, 0xE0}, {0xDA, 0xE9}, {0xDD, 0xED},
    // à è ì ò ù
    {0xE0, 0x85}, {0xE8, 0x8A}, {0xEC, 0x8D}, {0xF2, 0x95}, {0xF9, 0x97},
    // À È Ì Ò Ù
    {0xC0, 0xB7}, {0xC8, 0xD4}, {0xCC, 0xDE}, {0xD2, 0xE3}, {0xD9, 0xEB},
    // â ê î ô û
    {0xE2, 0x83}, {0xEA, 0x88}, {0xEE, 0x8C}, {0xF4, 0x93}, {0xFB, 0x96},
    // Â Ê Î Ô Û
    {0xC2, 0xB6}, {0xCA, 0xD2}, {0xCE, 0xD7}, {0xD4, 0xE2}, {0xDB, 0xEA},
    // ä ë ï ö ü
    {0xE4, 0x84}, {0xEB, 0x89}, {0xEF, 0x8B}, {0xF6, 0x94}, {0xFC, 0x81},
    // Ä Ë Ï Ö Ü
    {0xC4, 0x8E}, {0xCB, 0xD3}, {0xCF, 0xD8}, {0xD6, 0x99}, {0xDC, 0x9A},
    // ã õ ñ  Ã Õ Ñ
    {0xE3, 0xC6}, {0xF5, 0xE4}, {0xF1, 0xA4}, {0xC3, 0xC7}, {0xD5, 0xE5}, {0xD1, 0xA5},
    // ç Ç  å Å
    {0xE7, 0x87}, {0xC7, 0x80}, {0xE5, 0x86}, {0xC5, 0x8F},
    // ¡ ¿ ¨ ´ ª º · ¬
    {0xA1, 0xAD}, {0xBF, 0xA8}, {0xA8, 0xF9}, {0xB4, 0xEF},
    {0xAA, 0xA6}, {0xBA, 0xA7}, {0xB7, 0xFA}, {0xAC, 0xAA},
};
static_assert(sizeof(SameCharacter) / sizeof(SameCharacter[0]) == 60);

// Code page 850 has no right single quotation mark; it is read as an apostrophe.
constexpr uint8_t AnsiRightQuote = 0x92;

using ByteMap = std::array<uint8_t, 256>;

constexpr ByteMap Identity() {
  ByteMap m{};
  for (int c = 0; c < 256; ++c) m[c] = static_cast<uint8_t>(c);
  return m;
}

constexpr ByteMap BuildAnsiToOem() {
  ByteMap m = Identity();
  for (const Pair& p : SameCharacter) m[p.Ansi] = p.Oem;
  m[AnsiRightQuote] = '\'';
  return m;
}

constexpr ByteMap BuildOemToAnsi() {
  ByteMap m = Identity();
  for (const Pair& p : SameCharacter) m[p.Oem] = p.Ansi;
  return m;
}

constexpr ByteMap AnsiToOemMap = BuildAnsiToOem();
constexpr ByteMap OemToAnsiMap = BuildOemToAnsi();

ShortText Convert(ShortText Text, const ByteMap& map) {
  for (size_t i = 0; i < Text.Length(); ++i) Text[i] = map[Text[i]];
  return Text;
}

}  // namespace

ShortText AnsiToOem(ShortText Text) { return Convert(Text, AnsiToOemMap); }
ShortText OemToAnsi(ShortText Text) { return Convert(Text, OemToAnsiMap); }

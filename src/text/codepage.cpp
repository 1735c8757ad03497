#include "text/codepage.h"

#include <array>

#include "platform/cp850.h"

namespace {

// Windows-1252 0x80..0x9F; from 0xA0 on it is Latin-1, byte = character.
constexpr char32_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

struct LookAlike {
  char32_t Char;
  uint8_t Oem;
};

// Signs of Windows-1252 that code page 850 lacks, each with the one character
// that reads the same; the rest of them (€, †, ™, Š, Œ, ...) become "?". None
// becomes ">", ",", "." or ";": a look-alike must never split an entry.
constexpr LookAlike LookAlikes[] = {
    {0x201A, '\''},  // ‚ low single quote
    {0x201E, '"'},   // „
    {0x201C, '"'},   // “
    {0x201D, '"'},   // ”
    {0x2018, '\''},  // ‘
    {0x2019, '\''},  // ’
    {0x2022, 0xFA},  // • as the middle dot
    {0x2013, '-'},   // –
    {0x2014, '-'},   // —
    {0x2039, 0xAE},  // ‹ as «
    {0x203A, 0xAF},  // › as »
    {0x02C6, '^'},   // ˆ
    {0x02DC, '~'},   // ˜
};

using ByteMap = std::array<uint8_t, 256>;

ByteMap BuildAnsiToOem() {
  ByteMap m{};
  for (size_t b = 0; b < 256; ++b)
    m[b] = b < 0x80 ? static_cast<uint8_t>(b) : OemOf(Windows1252ToUnicode(static_cast<uint8_t>(b)));
  return m;
}

ByteMap BuildOemToAnsi() {
  ByteMap m{};
  for (size_t b = 0; b < 256; ++b) {
    if (b < 0x80) {
      m[b] = static_cast<uint8_t>(b);
    } else {
      std::optional<uint8_t> ansi = UnicodeToWindows1252(Cp850ToUnicode[b]);
      m[b] = ansi ? *ansi : '?';
    }
  }
  return m;
}

ShortText Convert(ShortText Text, const ByteMap& map) {
  for (size_t i = 0; i < Text.Length(); ++i) Text[i] = map[Text[i]];
  return Text;
}

}  // namespace

char32_t Windows1252ToUnicode(uint8_t byte) {
  if (byte >= 0x80 && byte < 0xA0) return Windows1252High[byte - 0x80];
  return byte;
}

std::optional<uint8_t> UnicodeToWindows1252(char32_t ch) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<uint8_t>(ch);
  for (int i = 0; i < 32; ++i)
    if (Windows1252High[i] == ch) return static_cast<uint8_t>(0x80 + i);
  return std::nullopt;
}

uint8_t OemOf(char32_t ch) {
  if (ch < 0x80) return static_cast<uint8_t>(ch);
  // Only the code page's own characters: the DOS glyphs of the control codes
  // (☺, ♪, ⌂ ...) are pictures of those codes, not characters to store.
  std::optional<uint8_t> oem = UnicodeToCp850(ch);
  if (oem && *oem >= 0x80) return *oem;
  for (const LookAlike& l : LookAlikes)
    if (l.Char == ch) return l.Oem;
  return '?';
}

ShortText AnsiToOem(ShortText Text) {
  static const ByteMap map = BuildAnsiToOem();
  return Convert(Text, map);
}

ShortText OemToAnsi(ShortText Text) {
  static const ByteMap map = BuildOemToAnsi();
  return Convert(Text, map);
}

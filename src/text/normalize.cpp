#include "text/normalize.h"

#include <array>
#include <cstdint>

namespace {

// Code page 850's own lower/capital pairs of the accented letters; the
// others (æ ø ð þ and letters without a capital) stay as they are.
constexpr std::array<std::array<uint8_t, 2>, 26> AccentedPairs = {{
    {0xA0, 0xB5}, {0x82, 0x90}, {0xA1, 0xD6}, {0xA2, 0xE0}, {0xA3, 0xE9},  // á é í ó ú
    {0x85, 0xB7}, {0x8A, 0xD4}, {0x8D, 0xDE}, {0x95, 0xE3}, {0x97, 0xEB},  // à è ì ò ù
    {0x83, 0xB6}, {0x88, 0xD2}, {0x8C, 0xD7}, {0x93, 0xE2}, {0x96, 0xEA},  // â ê î ô û
    {0x84, 0x8E}, {0x89, 0xD3}, {0x8B, 0xD8}, {0x94, 0x99}, {0x81, 0x9A},  // ä ë ï ö ü
    {0xC6, 0xC7}, {0xE4, 0xE5}, {0xA4, 0xA5},                              // ã õ ñ
    {0x87, 0x80}, {0xEC, 0xED}, {0x86, 0x8F},                              // ç ý å
}};

constexpr std::array<uint8_t, 256> BuildUpperTable() {
  std::array<uint8_t, 256> t{};
  for (size_t c = 0; c < 256; ++c) t[c] = static_cast<uint8_t>(c);
  for (size_t c = 'a'; c <= 'z'; ++c) t[c] = static_cast<uint8_t>(c - 32);
  for (const auto& p : AccentedPairs) t[p[0]] = p[1];
  return t;
}

constexpr std::array<uint8_t, 256> UpperTable = BuildUpperTable();

}  // namespace

ShortText TrimSpaces(ShortText Text) {
  size_t first = 0;
  size_t last = Text.Length();
  while (first < last && Text[first] == ' ') ++first;
  while (last > first && Text[last - 1] == ' ') --last;
  return Text.Sub(first, last - first);
}

ShortText UpperCase850(ShortText Text) {
  for (size_t i = 0; i < Text.Length(); ++i) Text[i] = UpperTable[Text[i]];
  return Text;
}

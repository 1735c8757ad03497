// Eight bytes at a time over the plain ASCII that most decks are made of.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ascii_runs {

constexpr uint64_t Ones = 0x0101010101010101ull;
constexpr uint64_t Highs = 0x8080808080808080ull;

inline uint64_t Load(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// A high bit set in some byte of `w` that equals `b` (and none where no
// byte does).
inline uint64_t HasByte(uint64_t w, uint8_t b) {
  const uint64_t x = w ^ (Ones * b);
  return (x - Ones) & ~x & Highs;
}

// Nonzero where some byte of `w` is a control character (below 0x20) or not
// ASCII (0x80 and up).
inline uint64_t HasNonPrintable(uint64_t w) { return ((w - Ones * 0x20) & ~w & Highs) | (w & Highs); }

// Where the first of the bytes `a`, `b`, `c` stands in `s` from `from` on;
// s.size() for none.
inline size_t FindAny3(std::string_view s, size_t from, char a, char b, char c) {
  const auto ua = static_cast<uint8_t>(a), ub = static_cast<uint8_t>(b), uc = static_cast<uint8_t>(c);
  while (from + 8 <= s.size()) {
    const uint64_t w = Load(s.data() + from);
    const uint64_t hits = HasByte(w, ua) | HasByte(w, ub) | HasByte(w, uc);
    if (hits != 0) {
      // The lowest flag is exact (a false one only stands above a true one):
      // on a little-endian machine it is the first byte found.
      if constexpr (std::endian::native == std::endian::little)
        return from + static_cast<size_t>(std::countr_zero(hits)) / 8;
      break;
    }
    from += 8;
  }
  for (; from < s.size(); ++from) {
    const char x = s[from];
    if (x == a || x == b || x == c) break;
  }
  return from;
}

// Every byte from 0x20 to 0x7F: no control character, nothing to decode.
inline bool Printable(std::string_view s) {
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8)
    if (HasNonPrintable(Load(s.data() + i)) != 0) return false;
  for (; i < s.size(); ++i) {
    const auto x = static_cast<uint8_t>(s[i]);
    if (x < 0x20 || x >= 0x80) return false;
  }
  return true;
}

}  // namespace ascii_runs

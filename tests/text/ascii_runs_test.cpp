#include "text/ascii_runs.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Byte by byte, as the scanners must answer.
size_t SlowFindAny3(std::string_view s, size_t from, char a, char b, char c) {
  for (; from < s.size(); ++from)
    if (s[from] == a || s[from] == b || s[from] == c) break;
  return from;
}

bool SlowPrintable(std::string_view s) {
  for (char ch : s) {
    const auto x = static_cast<uint8_t>(ch);
    if (x < 0x20 || x >= 0x80) return false;
  }
  return true;
}

// Every byte value at every place of texts either side of a word's length,
// on a background of plain letters, of bytes just past the stops, and of
// high bytes (where a borrow between bytes would show).
TEST(AsciiRuns, FindAny3AndPrintableAgreeWithAByteLoop) {
  const char backgrounds[] = {'a', '\x0B', '\x0E', '\x22', '\x80', '\xFF'};
  for (char back : backgrounds) {
    for (size_t len = 0; len <= 19; ++len) {
      for (size_t at = 0; at < len; ++at) {
        for (int v = 0; v < 256; ++v) {
          std::string s(len, back);
          s[at] = static_cast<char>(v);
          for (size_t from : {size_t{0}, size_t{1}, at}) {
            if (from > len) continue;
            ASSERT_EQ(ascii_runs::FindAny3(s, from, '\t', '\r', '\n'), SlowFindAny3(s, from, '\t', '\r', '\n'))
                << "background " << int(back) << " length " << len << " byte " << v << " at " << at << " from " << from;
            ASSERT_EQ(ascii_runs::FindAny3(s, from, '"', '\xFF', ';'), SlowFindAny3(s, from, '"', '\xFF', ';'))
                << "background " << int(back) << " length " << len << " byte " << v << " at " << at;
          }
          ASSERT_EQ(ascii_runs::Printable(s), SlowPrintable(s))
              << "background " << int(back) << " length " << len << " byte " << v << " at " << at;
        }
      }
    }
  }
}

// Two stops in one word: the first is found.
TEST(AsciiRuns, FindAny3FindsTheFirstOfSeveral) {
  EXPECT_EQ(ascii_runs::FindAny3("abc\ndef\tgh", 0, '\t', '\r', '\n'), 3u);
  EXPECT_EQ(ascii_runs::FindAny3("abcdefgh\r\n", 0, '\t', '\r', '\n'), 8u);
  EXPECT_EQ(ascii_runs::FindAny3("abcdefghij", 4, '\t', '\r', '\n'), 10u);
}

}  // namespace

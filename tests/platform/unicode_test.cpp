// Composition by the system's library, on every system the program is built
// for (utf8proc on Linux, NormalizeString on Windows, run under wine).
#include "platform/unicode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/key_queue.h"

namespace {

std::string Hex(const std::u32string& s) {
  std::string out;
  char buf[16];
  for (char32_t ch : s) {
    std::snprintf(buf, sizeof buf, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(ch));
    out += buf;
  }
  return out;
}

TEST(Compose, LettersWithTheirAccentsAsUnicodeComposesThem) {
  struct Case {
    std::u32string in, out;
  };
  const Case cases[] = {
      {U"cafe\u0301", U"caf\u00E9"},
      {U"nin\u0303o", U"ni\u00F1o"},
      {U"ni\u00F1o", U"ni\u00F1o"},                   // precomposed stays
      {U"U\u0308 A\u030A C\u0327", U"\u00DC \u00C5 \u00C7"},
      {U"a\u0323\u0302", U"\u1EAD"},                  // two marks, in canonical order
      {U"a\u0302\u0323", U"\u1EAD"},                  // in the other order too
      {U"x\u0301", U"x\u0301"},                       // nothing to compose with
      {U"\u0301a", U"\u0301a"},
      {U"\u212B", U"\u00C5"},                         // the angstrom sign is the letter
      {U"\U0001F600e\u0301", U"\U0001F600\u00E9"},    // beyond the first plane
      {std::u32string(U"a\0e\u0301", 4), std::u32string(U"a\0\u00E9", 3)},
      {U"", U""},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(unicode::Compose(c.in)), Hex(c.out)) << Hex(c.in);
}

TEST(Compose, ValuesThatAreNoCharactersStayWhereTheyAre) {
  const std::u32string in = {U'e', 0x0301, 0xD800, U'n', 0x0303, 0x110000, U'o'};
  const std::u32string out = {0x00E9, 0xD800, 0x00F1, 0x110000, U'o'};
  EXPECT_EQ(Hex(unicode::Compose(in)), Hex(out));
}

// The library alone, over every character, names those NFC makes ASCII by
// themselves; Compose must keep each of them, and keep '>' from its mark.
TEST(Compose, NoSeparatorAppearsOrGoes) {
  size_t intoAscii = 0;
  // Planes 0 to 2 hold every character that has a decomposition.
  for (char32_t ch = 0x80; ch <= 0x2FFFF; ++ch) {
    if (ch >= 0xD800 && ch <= 0xDFFF) continue;
    const std::u32string alone = unicode::ComposeValid(std::u32string(1, ch));
    const bool ascii = alone.size() == 1 && alone[0] < 0x80;
    EXPECT_EQ(unicode::ComposesIntoAscii(ch), ascii) << std::hex << static_cast<unsigned>(ch);
    if (!ascii) continue;
    ++intoAscii;
    const std::u32string in = {U'a', ch, U'b'};
    EXPECT_EQ(Hex(unicode::Compose(in)), Hex(in));
  }
  EXPECT_EQ(intoAscii, 3u);  // U+037E, U+1FEF, U+212A in Unicode 14
  const std::u32string cases[][2] = {
      {U">\u0338", U">\u0338"},
      {U"a >\u0338 b\u0301", U"a >\u0338 b\u0301"},
      {U"e\u0301>e\u0301", U"\u00E9>\u00E9"},
      {U"x\u037Ey", U"x\u037Ey"},
  };
  for (const auto& c : cases) EXPECT_EQ(Hex(unicode::Compose(c[0])), Hex(c[1])) << Hex(c[0]);
  EXPECT_EQ(unicode::ComposePair(U'>', 0x0338), 0u);
}

TEST(Compose, Pairs) {
  EXPECT_EQ(unicode::ComposePair(U'e', 0x0301), 0x00E9u);
  EXPECT_EQ(unicode::ComposePair(U's', 0x030C), 0x0161u);
  EXPECT_EQ(unicode::ComposePair(U'x', 0x0301), 0u);
  EXPECT_EQ(unicode::ComposePair(U'a', U'b'), 0u);
}

// --- The key queue of both consoles -----------------------------------------

std::string Drain(KeyQueue& q) {
  std::string out;
  while (!q.Empty()) out += static_cast<char>(q.Pop());
  return out;
}

const std::string Other{'\0', '\x7F'};  // what a console makes of a character code page 850 lacks

TEST(KeyQueue, AnAccentJoinsTheUnreadLetterBeforeIt) {
  struct Typed {
    char32_t ch;
    std::string codes;
  };
  struct Case {
    const char* what;
    std::vector<Typed> typed;
    std::string read;  // code page 850
  };
  const Case cases[] = {
      {"decomposed", {{U'c', "c"}, {U'a', "a"}, {U'f', "f"}, {U'e', "e"}, {0x0301, Other}}, "caf\x82"},
      {"precomposed", {{U'c', "c"}, {U'a', "a"}, {U'f', "f"}, {0x00E9, "\x82"}}, "caf\x82"},
      {"capital", {{U'N', "N"}, {0x0303, Other}}, "\xA5"},
      {"a mark that composes with nothing is dropped", {{U'x', "x"}, {0x0301, ""}, {U'y', "y"}}, "xy"},
      {"one that composes into what code page 850 lacks too", {{U's', "s"}, {0x030C, ""}}, "s"},
      {"after an editing key", {{U'e', "e"}, {0, std::string{'\0', 'K'}}, {0x0301, ""}}, std::string("e\0K", 3)},
      {"after Enter", {{U'\r', "\r"}, {0x0301, ""}}, "\r"},
      {"a second mark on a composed letter", {{U'a', "a"}, {0x0302, ""}, {0x0323, ""}}, "\x83"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyQueue q;
    for (const Typed& t : c.typed) {
      if (t.ch == 0)
        q.Push(t.codes);
      else
        q.PushChar(t.ch, t.codes);
    }
    EXPECT_EQ(Drain(q), c.read);
  }
}

TEST(KeyQueue, ALetterAlreadyReadTakesNoAccent) {
  KeyQueue q;
  q.PushChar(U'e', "e");
  EXPECT_EQ(q.Pop(), 'e');
  q.PushChar(0x0301, "");
  EXPECT_TRUE(q.Empty());
  // A release or a resize between the two is no key.
  q.PushChar(U'n', "n");
  q.Push("");
  q.PushChar(0x0303, "");
  EXPECT_EQ(Drain(q), "\xA4");
  q.PushChar(U'a', "a");
  q.Clear();
  q.PushChar(0x0301, "");
  EXPECT_TRUE(q.Empty());
}

}  // namespace

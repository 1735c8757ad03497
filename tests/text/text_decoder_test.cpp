/*
 * Checks the decoder by giving it byte strings and comparing the lines it returns, both their
 * bytes and their UTF-8 flag, with lists written out in the tables. Each input goes through
 * Decode, which runs it whole and then in one-byte pieces, so a case covers both ways of feeding.
 * The first test takes UTF-16 behind a mark, the second takes text whose lines are judged one by
 * one, and the third takes UTF-32 and text whose form must be told without a mark. Broken input is
 * in the tables too: it has to come out as replacement characters or as a line that is not UTF-8.
 */
#include "text/text_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/new_vocab_text.h"

namespace {

// Takes the length from the array type, because a std::string made from a plain pointer would end
// at the first NUL, and UTF-16 text is full of them. The last element is the terminator the
// compiler adds, so it is left off: "\xFF\xFE" has N = 3 and gives 2 bytes.
template <size_t N>
std::string Bytes(const char (&s)[N]) {
  return std::string(s, N - 1);
}

// The two parts of a decoded line that the tests compare. With Utf8 false the bytes stand as they
// came in, to be read as Windows-1252: \xE9 stays one byte.
struct Line {
  std::string Bytes;
  bool Utf8;
  friend bool operator==(const Line&, const Line&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Line.
// Without it a failed comparison would not show the flag and the bytes in readable form.
void PrintTo(const Line& l, std::ostream* os) { *os << (l.Utf8 ? "utf8:" : "1252:") << ::testing::PrintToString(l.Bytes); }

std::vector<Line> Lines(const std::deque<DecodedLine>& decoded) {
  std::vector<Line> out;
  out.reserve(decoded.size());
  for (const DecodedLine& d : decoded) out.push_back({d.Bytes, d.Utf8});
  return out;
}

// At once, and fed one byte at a time: the same lines either way.
std::vector<Line> Decode(const std::string& bytes, size_t keep = NewVocabLineBytes) {
  std::vector<Line> whole = Lines(DecodeText(bytes, keep));
  TextDecoder d(keep);
  std::deque<DecodedLine> piecewise;
  // One-byte pieces put a boundary inside every mark, surrogate pair, multibyte sequence and CR
  // LF, so the decoder has to carry its state from one Feed to the next.
  for (char c : bytes) {
    d.Feed(std::string_view(&c, 1));
    for (DecodedLine l; d.Next(l);) piecewise.push_back(l);
  }
  // A last line without a line end, such as "last > \xFA" and what follows it, can only be known
  // as complete here, so the lines are drained once more afterwards.
  d.Finish();
  for (DecodedLine l; d.Next(l);) piecewise.push_back(l);
  // The callers compare the returned lines with the table, so this check ties the piecewise result
  // to the same expectation. It is an EXPECT because an ASSERT cannot be used in a function that
  // returns a value.
  EXPECT_EQ(Lines(piecewise), whole) << "fed byte by byte";
  return whole;
}

const std::string TemplateUtf8 = "Palabra > Traducci\xC3\xB3n#1, Traducci\xC3\xB3n#2, Traducci\xC3\xB3n#N";

// The UTF-16 files were encoded, mark included, by Python's utf-16-le and
// utf-16-be codecs; the lines are what the same text is in UTF-8.
TEST(TextDecoder, Utf16WithItsMarkReadAsSuch) {
  // The encoded text ends its lines in turn with CR LF, CR LF, LF alone, CR alone and nothing, so
  // all these ends must work in UTF-16. The pair D83D DE00 is U+1F600, four bytes in UTF-8.
  const std::vector<Line> words = {{"perro > dog", true},
                                   {"ni\xC3\xB1o > child", true},
                                   {"\xE2\x82\xAC > euro", true},
                                   {"\xF0\x9F\x98\x80 > cara", true},  // a surrogate pair
                                   {"last > \xC3\xBAltimo", true}};
  // The two empty lines come from the two CR LF pairs in front of the template. What stands after
  // the Ctrl-Z, "after > z", must give no line at all.
  const std::vector<Line> reset = {{"", true}, {"", true}, {TemplateUtf8, true}, {Bytes("a\0b > c"), true}};
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Line> lines;
  };
  // In the short cases a surrogate without its partner, or an odd byte at the end, becomes U+FFFD
  // (EF BF BD), and the unit after a lone surrogate is still read as itself. The literals are
  // split before "A" because a hex escape takes in every hex digit that follows it. A mark with
  // nothing behind it gives no line, not an empty one.
  const Case cases[] = {
      {"words, LE",
       Bytes("\xFF\xFE\x70\x00\x65\x00\x72\x00\x72\x00\x6F\x00\x20\x00\x3E\x00\x20\x00\x64\x00\x6F\x00\x67\x00\x0D\x00"
             "\x0A\x00\x6E\x00\x69\x00\xF1\x00\x6F\x00\x20\x00\x3E\x00\x20\x00\x63\x00\x68\x00\x69\x00\x6C\x00\x64\x00"
             "\x0D\x00\x0A\x00\xAC\x20\x20\x00\x3E\x00\x20\x00\x65\x00\x75\x00\x72\x00\x6F\x00\x0A\x00\x3D\xD8\x00\xDE"
             "\x20\x00\x3E\x00\x20\x00\x63\x00\x61\x00\x72\x00\x61\x00\x0D\x00\x6C\x00\x61\x00\x73\x00\x74\x00\x20\x00"
             "\x3E\x00\x20\x00\xFA\x00\x6C\x00\x74\x00\x69\x00\x6D\x00\x6F\x00"),
       words},
      {"words, BE",
       Bytes("\xFE\xFF\x00\x70\x00\x65\x00\x72\x00\x72\x00\x6F\x00\x20\x00\x3E\x00\x20\x00\x64\x00\x6F\x00\x67\x00\x0D"
             "\x00\x0A\x00\x6E\x00\x69\x00\xF1\x00\x6F\x00\x20\x00\x3E\x00\x20\x00\x63\x00\x68\x00\x69\x00\x6C\x00\x64"
             "\x00\x0D\x00\x0A\x20\xAC\x00\x20\x00\x3E\x00\x20\x00\x65\x00\x75\x00\x72\x00\x6F\x00\x0A\xD8\x3D\xDE\x00"
             "\x00\x20\x00\x3E\x00\x20\x00\x63\x00\x61\x00\x72\x00\x61\x00\x0D\x00\x6C\x00\x61\x00\x73\x00\x74\x00\x20"
             "\x00\x3E\x00\x20\x00\xFA\x00\x6C\x00\x74\x00\x69\x00\x6D\x00\x6F"),
       words},
      // The template, a NUL that is a character, and a Ctrl-Z that ends the text.
      {"reset file and more, LE",
       Bytes("\xFF\xFE\x0D\x00\x0A\x00\x0D\x00\x0A\x00\x50\x00\x61\x00\x6C\x00\x61\x00\x62\x00\x72\x00\x61\x00\x20\x00"
             "\x3E\x00\x20\x00\x54\x00\x72\x00\x61\x00\x64\x00\x75\x00\x63\x00\x63\x00\x69\x00\xF3\x00\x6E\x00\x23\x00"
             "\x31\x00\x2C\x00\x20\x00\x54\x00\x72\x00\x61\x00\x64\x00\x75\x00\x63\x00\x63\x00\x69\x00\xF3\x00\x6E\x00"
             "\x23\x00\x32\x00\x2C\x00\x20\x00\x54\x00\x72\x00\x61\x00\x64\x00\x75\x00\x63\x00\x63\x00\x69\x00\xF3\x00"
             "\x6E\x00\x23\x00\x4E\x00\x0D\x00\x0A\x00\x61\x00\x00\x00\x62\x00\x20\x00\x3E\x00\x20\x00\x63\x00\x1A\x00"
             "\x61\x00\x66\x00\x74\x00\x65\x00\x72\x00\x20\x00\x3E\x00\x20\x00\x7A\x00\x0D\x00\x0A\x00"),
       reset},
      {"reset file and more, BE",
       Bytes("\xFE\xFF\x00\x0D\x00\x0A\x00\x0D\x00\x0A\x00\x50\x00\x61\x00\x6C\x00\x61\x00\x62\x00\x72\x00\x61\x00\x20"
             "\x00\x3E\x00\x20\x00\x54\x00\x72\x00\x61\x00\x64\x00\x75\x00\x63\x00\x63\x00\x69\x00\xF3\x00\x6E\x00\x23"
             "\x00\x31\x00\x2C\x00\x20\x00\x54\x00\x72\x00\x61\x00\x64\x00\x75\x00\x63\x00\x63\x00\x69\x00\xF3\x00\x6E"
             "\x00\x23\x00\x32\x00\x2C\x00\x20\x00\x54\x00\x72\x00\x61\x00\x64\x00\x75\x00\x63\x00\x63\x00\x69\x00\xF3"
             "\x00\x6E\x00\x23\x00\x4E\x00\x0D\x00\x0A\x00\x61\x00\x00\x00\x62\x00\x20\x00\x3E\x00\x20\x00\x63\x00\x1A"
             "\x00\x61\x00\x66\x00\x74\x00\x65\x00\x72\x00\x20\x00\x3E\x00\x20\x00\x7A\x00\x0D\x00\x0A"),
       reset},
      {"a high surrogate alone", Bytes("\xFF\xFE\x00\xD8\x41\x00"), {{"\xEF\xBF\xBD" "A", true}}},
      {"a low surrogate alone", Bytes("\xFF\xFE\x00\xDC\x41\x00"), {{"\xEF\xBF\xBD" "A", true}}},
      {"half a character at the end", Bytes("\xFE\xFF\x00\x41\x00"), {{"A\xEF\xBF\xBD", true}}},
      {"a mark alone", Bytes("\xFF\xFE"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(c.bytes), c.lines);
  }
  // Of a longer line, its first 255 characters.
  std::string longLine = "\xFF\xFE";
  // Each of the 300 characters is one UTF-16 unit but two bytes in UTF-8, so the 255 that are kept
  // make 510 bytes. The other 45 must be skipped up to the CR, or "x" would not begin a line of
  // its own.
  for (int i = 0; i < 300; ++i) longLine += std::string("\xF1\x00", 2);
  longLine += std::string("\x0D\x00x\x00", 4);
  std::string kept;
  for (int i = 0; i < 255; ++i) kept += "\xC3\xB1";
  EXPECT_EQ(Decode(longLine), (std::vector<Line>{{kept, true}, {"x", true}}));
}

TEST(TextDecoder, UntilAMarkEachLineIsUtf8OrWindows1252ByItself) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Line> lines;
  };
  // A line counts as UTF-8 when all of it is valid, so plain ASCII is true. C3 B1 would be one
  // character, but with a line end between them each byte is invalid in its own line. Bytes that
  // only begin like a mark, EF BB or a single FF, must come back as text once it is clear that no
  // mark follows, which for the single FF is at the end of input. FF FE on the second line is
  // ordinary text.
  const Case cases[] = {
      {"one stray byte costs only its line", "ni\xC3\xB1o > child\r\ncaf\xE9 > coffee\r\nPe\xC3\xB1" "a > rock\r\n",
       {{"ni\xC3\xB1o > child", true}, {"caf\xE9 > coffee", false}, {"Pe\xC3\xB1" "a > rock", true}}},
      {"a UTF-8 mark is skipped", "\xEF\xBB\xBF" "a > b\r\nPe\xF1" "a > x",
       {{"a > b", true}, {"Pe\xF1" "a > x", false}}},
      {"plain ASCII", "perro > dog", {{"perro > dog", true}}},
      {"a sequence cut by a line end", "Pe\xC3\r\n\xB1" "a > x", {{"Pe\xC3", false}, {"\xB1" "a > x", false}}},
      {"the template as the program writes it", "\r\n\r\nPalabra > Traducci\xF3n#1, Traducci\xF3n#2, Traducci\xF3n#N\r\n",
       {{"", true}, {"", true}, {std::string(NewVocabTemplateLine), false}}},
      {"every line end, and a Ctrl-Z", "a\rb\nc\r\n\r\nd\x1A" "e\r\n",
       {{"a", true}, {"b", true}, {"c", true}, {"", true}, {"d", true}}},
      {"CR at the end of one piece, LF at the start of the next", "a\r\nb", {{"a", true}, {"b", true}}},
      {"the start of a mark that is none", "\xEF\xBB" "x > y", {{"\xEF\xBB" "x > y", false}}},
      {"one byte of a UTF-16 mark", "\xFF", {{"\xFF", false}}},
      {"a mark further on is no mark", "x\r\n\xFF\xFE" "y", {{"x", true}, {"\xFF\xFE" "y", false}}},
      {"nothing", "", {}},
      {"a Ctrl-Z first", "\x1A" "a > b", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(c.bytes), c.lines);
  }
  // A line longer than is kept, cut in the middle of a character: still UTF-8.
  const std::string cut = std::string(1019, 'a') + "\xC3\xB1" + "b";
  // The input is 1019 + 2 + 1 = 1022 bytes, so the 1020th is C3, the first half of the character.
  // The kept bytes alone would not be valid UTF-8; the flag has to come from the line as it was
  // read, before the cut.
  const std::vector<Line> lines = Decode(cut, 1020);
  // Stops the test here, since the next checks index the first line.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].Utf8);
  EXPECT_EQ(lines[0].Bytes, cut.substr(0, 1020));
}

// Encoded by Python's codecs; without a mark the NUL bytes of the first
// characters tell the form.
TEST(TextDecoder, Utf16AndUtf32WithoutAMarkAndUtf32WithOne) {
  const std::vector<Line> lines = {{"ab > c", true}, {"ni\xC3\xB1o\xE2\x82\xAC", true}};
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Line> lines;
  };
  // For an ASCII character the NUL is the second byte in UTF-16 LE and the first in BE, while
  // UTF-32 has three of them. FF FE also begins the UTF-32 LE mark FF FE 00 00, so two bytes do
  // not settle the form. The bytes 00 00 11 00 are 0x110000, one past the last code point. In the
  // last case one NUL is not enough for UTF-16, as "b" is followed by a space; the line is all
  // ASCII and so counts as UTF-8.
  const Case cases[] = {
      {"UTF-16 LE without a mark", Bytes("\x61\x00\x62\x00\x20\x00\x3E\x00\x20\x00\x63\x00\x0D\x00\x0A\x00\x6E\x00\x69\x00\xF1\x00\x6F\x00\xAC\x20\x0D\x00\x0A\x00"), lines},
      {"UTF-16 BE without a mark", Bytes("\x00\x61\x00\x62\x00\x20\x00\x3E\x00\x20\x00\x63\x00\x0D\x00\x0A\x00\x6E\x00\x69\x00\xF1\x00\x6F\x20\xAC\x00\x0D\x00\x0A"), lines},
      {"UTF-32 LE without a mark", Bytes("\x61\x00\x00\x00\x62\x00\x00\x00\x20\x00\x00\x00\x3E\x00\x00\x00\x20\x00\x00\x00\x63\x00\x00\x00\x0D\x00\x00\x00\x0A\x00\x00\x00\x6E\x00\x00\x00\x69\x00\x00\x00\xF1\x00\x00\x00\x6F\x00\x00\x00\xAC\x20\x00\x00\x0D\x00\x00\x00\x0A\x00\x00\x00"), lines},
      {"UTF-32 BE without a mark", Bytes("\x00\x00\x00\x61\x00\x00\x00\x62\x00\x00\x00\x20\x00\x00\x00\x3E\x00\x00\x00\x20\x00\x00\x00\x63\x00\x00\x00\x0D\x00\x00\x00\x0A\x00\x00\x00\x6E\x00\x00\x00\x69\x00\x00\x00\xF1\x00\x00\x00\x6F\x00\x00\x20\xAC\x00\x00\x00\x0D\x00\x00\x00\x0A"), lines},
      {"UTF-32 LE after its mark", Bytes("\xFF\xFE\x00\x00\x61\x00\x00\x00\x62\x00\x00\x00\x20\x00\x00\x00\x3E\x00\x00\x00\x20\x00\x00\x00\x63\x00\x00\x00\x0D\x00\x00\x00\x0A\x00\x00\x00\x6E\x00\x00\x00\x69\x00\x00\x00\xF1\x00\x00\x00\x6F\x00\x00\x00\xAC\x20\x00\x00\x0D\x00\x00\x00\x0A\x00\x00\x00"), lines},
      {"UTF-32 BE after its mark", Bytes("\x00\x00\xFE\xFF\x00\x00\x00\x61\x00\x00\x00\x62\x00\x00\x00\x20\x00\x00\x00\x3E\x00\x00\x00\x20\x00\x00\x00\x63\x00\x00\x00\x0D\x00\x00\x00\x0A\x00\x00\x00\x6E\x00\x00\x00\x69\x00\x00\x00\xF1\x00\x00\x00\x6F\x00\x00\x20\xAC\x00\x00\x00\x0D\x00\x00\x00\x0A"), lines},
      {"a value past U+10FFFF", Bytes("\xFF\xFE\x00\x00\x00\x00\x11\x00\x41\x00\x00\x00"), {{"\xEF\xBF\xBD" "A", true}}},
      {"a surrogate in UTF-32", Bytes("\x41\x00\x00\x00\x00\xD8\x00\x00"), {{"A\xEF\xBF\xBD", true}}},
      {"part of a UTF-32 character at the end", Bytes("\x41\x00\x00\x00\x42\x00"), {{"A\xEF\xBF\xBD", true}}},
      {"a NUL as the second byte of Windows-1252 text", Bytes("a\0b > c"), {{Bytes("a\0b > c"), true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Decode(c.bytes), c.lines);
  }
}

}  // namespace

/*
 * Checks how the lines of a new vocabulary are read: whether bytes are UTF-8, whether a line is
 * the template, and what a raw line becomes in code page 850. The UTF-8 check keeps its state
 * between calls, so text can be fed to it in pieces. The conversion is told the encoding by its
 * second argument and does not have to find it out. Literals are broken after some hex escapes
 * because a following letter such as "a" or "b" would be read as another hex digit.
 */
#include "text/new_vocab_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// All three conditions are needed. A cut sequence such as "ni\xC3" breaks no rule yet but still
// waits for a byte, which Need shows, and plain ASCII is valid without settling the encoding,
// which MultiByte shows.
bool WholeIsUtf8(const std::string& bytes) {
  Utf8Check c;
  FeedUtf8Check(c, bytes);
  return c.Valid && c.Need == 0 && c.MultiByte;
}

TEST(Utf8Check, ValidUtf8WithAMultiByteSequence) {
  struct Case {
    const char* what;
    std::string bytes;
    bool utf8;
  };
  // F4 8F BF BF is U+10FFFF and F4 90 80 80 is one past it. C0 AF and E0 80 AF both spell a slash
  // in more bytes than it needs.
  const Case cases[] = {
      {"two-byte letters", "Pe\xC3\xB1" "a > ni\xC3\xB1o", true},
      {"three and four bytes", "\xE2\x82\xAC \xF0\x9F\x98\x80", true},
      {"the highest character", "\xF4\x8F\xBF\xBF", true},
      {"plain ASCII holds no multi-byte sequence", "perro > dog\n", false},
      {"nothing", "", false},
      {"Windows-1252 accents", "Pe\xF1" "a > ni\xF1o", false},
      {"Windows-1252 that looks like a lead byte", "caf\xE9!", false},
      {"a sequence cut at the end", "ni\xC3", false},
      {"a lone continuation byte", "a\x80" "b", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three-byte form", "\xE0\x80\xAF", false},
      {"a surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"bytes that never occur", "\xFE\xFF", false},
      {"one bad byte among good ones", "\xC3\xB1\xC3\xB1\xF1\xC3\xB1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WholeIsUtf8(c.bytes), c.utf8);
    // Fed in two pieces at every point, the answer is the same.
    for (size_t at = 0; at <= c.bytes.size(); ++at) {
      Utf8Check check;
      FeedUtf8Check(check, c.bytes.substr(0, at));
      FeedUtf8Check(check, c.bytes.substr(at));
      EXPECT_EQ(check.Valid && check.Need == 0 && check.MultiByte, c.utf8) << "split at " << at;
    }
  }
}

// The two forms differ only in ó, one byte here and two in UTF-8, so they measure 50 and 53 bytes.
const std::string TemplateAnsi(NewVocabTemplateLine);
const std::string TemplateUtf8 = "Palabra > Traducci\xC3\xB3n#1, Traducci\xC3\xB3n#2, Traducci\xC3\xB3n#N";

TEST(NewVocabText, TemplateLineInEitherFormOnlyByteForByte) {
  EXPECT_EQ(TemplateAnsi.size(), 50u);
  EXPECT_TRUE(IsTemplateLine(TemplateAnsi));
  EXPECT_TRUE(IsTemplateLine(TemplateUtf8));
  // A byte-order mark in front is passed over, while a blank at either end makes it another line.
  EXPECT_TRUE(IsTemplateLine("\xEF\xBB\xBF" + TemplateUtf8));
  EXPECT_FALSE(IsTemplateLine(" " + TemplateUtf8));
  EXPECT_FALSE(IsTemplateLine(TemplateUtf8 + " "));
  EXPECT_FALSE(IsTemplateLine("palabra > traducci\xC3\xB3n#1, traducci\xC3\xB3n#2, traducci\xC3\xB3n#N"));
  EXPECT_FALSE(IsTemplateLine(""));
}

TEST(NewVocabText, LinesInCodePage850WithTheirSeparator) {
  constexpr size_t none = std::string_view::npos;
  // The separator is an index into the converted text, not the raw bytes. In the UTF-8 row "Peña >
  // niño" the > is raw byte 6 but character 5, as ñ has shrunk to one byte.
  struct Case {
    const char* what;
    std::string raw;
    bool utf8;
    std::string text;  // code page 850
    size_t separator;
  };
  // 600 bytes for 300 characters, so a limit counted in bytes would cut the line too early.
  std::string manyEnye;
  for (int i = 0; i < 300; ++i) manyEnye += "\xC3\xB1";
  // Each ñ is here an n and a combining tilde, three bytes that must count as one character of the
  // 255.
  std::string manyDecomposed;
  for (int i = 0; i < 300; ++i) manyDecomposed += "n\xCC\x83";
  // Separators are expected where they stand after every replacement. In the overlong row C0 BE
  // becomes two question marks, so the real > lands at 5. The picture of a tab ends as a blank
  // because the tab itself does.
  const Case cases[] = {
      {"Windows-1252", "Pe\xF1" "a > ni\xF1o", false, "Pe\xA4" "a > ni\xA4o", 5},
      {"UTF-8", "Pe\xC3\xB1" "a > ni\xC3\xB1o", true, "Pe\xA4" "a > ni\xA4o", 5},
      {"no separator", "Pe\xC3\xB1" "a", true, "Pe\xA4" "a", none},
      {"a byte-order mark is no character", "\xEF\xBB\xBF" "a>b", true, "a>b", 1},
      {"characters code page 850 has but Windows-1252 lacks", "\xC4\xB1 \xE2\x96\x91 \xE2\x80\x97", true,
       "\xD5 \xB0 \xF2", none},
      {"look-alikes", "\xE2\x80\x9C" "a\xE2\x80\x9D \xE2\x80\x93 \xE2\x80\xA6", true, "\"a\" - ?", none},
      {"no look-alike", "\xE2\x82\xAC \xCE\xA9 \xF0\x9F\x98\x80", true, "? ? ?", none},
      {"malformed bytes each a ?", "a\xC3" "b\x80" "c\xE2\x82", true, "a?b?c?", none},
      {"an overlong > is no separator", "x\xC0\xBE" "y > z", true, "x??y > z", 5},
      // A › in the word side is no separator, and is stored as none.
      {"› before the real >, Windows-1252", "a\x9B" "b > c", false, "a\xAF" "b > c", 4},
      {"› before the real >, UTF-8", "a\xE2\x80\xBA" "b > c", true, "a\xAF" "b > c", 4},
      {"255 characters, not bytes", "w>" + manyEnye, true, "w>" + std::string(253, '\xA4'), 1},
      {"255 bytes of Windows-1252", std::string(300, 'x') + ">", false, std::string(255, 'x'), none},
      {"a separator past 255 characters is none", manyEnye + ">", true, std::string(255, '\xA4'), none},
      {"a NUL is dropped", std::string("a\0>b", 4), true, "a>b", 1},
      {"a NUL is dropped, Windows-1252", std::string("\xF1\0>b", 4), false, "\xA4>b", 1},
      {"a no-break space and a tab are blanks", "a\xC2\xA0" "b\t>c", true, "a b >c", 4},
      {"the same in Windows-1252", "a\xA0" "b\t>c", false, "a b >c", 4},
      {"the picture of a control code is the code", "\xE2\x90\x9B \xE2\x90\x8D \xE2\x90\xA1 \xE2\x90\x89", true,
       "\x1B \x0D \x7F  ", none},
      // NFC makes no separator that was not typed, and takes none away.
      {"the Greek question mark stays a look-alike", "a\xCD\xBE" "b > c", true, "a?b > c", 4},
      {"a > before a long solidus stays", "a >\xCC\xB8 b", true, "a >? b", 2},
      // An accent saved apart from its letter is one character with it.
      {"decomposed accents", "nin\xCC\x83o > cafe\xCC\x81", true, "ni\xA4o > caf\x82", 5},
      {"precomposed accents", "ni\xC3\xB1o > caf\xC3\xA9", true, "ni\xA4o > caf\x82", 5},
      {"two marks in either order, one character", "a\xCC\xA3\xCC\x82 a\xCC\x82\xCC\xA3 e\xCC\x81", true, "? ? \x82", none},
      {"a mark that composes with nothing", "x\xCC\x81 > y", true, "x? > y", 3},
      {"a mark that composes into what code page 850 lacks", "s\xCC\x8C > y", true, "? > y", 2},
      {"255 characters once composed", "w>" + manyDecomposed, true, "w>" + std::string(253, '\xA4'), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewVocabLine line = ConvertNewVocabLine(c.raw, c.utf8);
    EXPECT_EQ(line.Text.Str(), c.text);
    EXPECT_EQ(line.Separator, c.separator);
  }
  // The most raw bytes that can make up 255 characters.
  std::string longest = "\xEF\xBB\xBF";
  // The mark's 3 bytes and 255 characters of 4 bytes come to 1023. The loop makes 1203, so there
  // is more than enough to reach the limit, and the mark must not count towards it.
  for (int i = 0; i < 300; ++i) longest += "\xF0\x9F\x98\x80";
  EXPECT_EQ(ConvertNewVocabLine(longest.substr(0, NewVocabLineBytes), true).Text.Length(), 255u);
}

}  // namespace

#include "store/journal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Published FNV-1a 64 test vectors (the FNV authors' list).
TEST(JournalTest, ChecksumIsFnv1a64) {
  struct Case {
    const char* text;
    uint64_t value;
  } cases[] = {{"", 0xcbf29ce484222325ULL}, {"a", 0xaf63dc4c8601ec8cULL}, {"foobar", 0x85944171f73967e8ULL}};
  for (const Case& c : cases) {
    Fnv1a64 h;
    h.Add(c.text);
    EXPECT_EQ(h.Value(), c.value) << c.text;
  }
}

TEST(JournalTest, WrittenJournalsReadBack) {
  const ImportJournalText cases[] = {
      {257, 1, 0, {}}, {257 * 501, 3, 0x0123456789abcdefULL, {}}, {999999999999999999LL, 999999999999999999LL, ~0ULL, {}}};
  for (const ImportJournalText& j : cases) {
    const std::string text = JournalText(j);
    auto back = ParseJournal(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, j);
  }
  // The check computed apart, by a transcription of FNV-1a in Python.
  EXPECT_EQ(JournalText({514, 2, 0xabcULL, {}}),
            "ZORVA JOURNAL 1\nlength 514\nrecords 2\ndigest 0000000000000abc\ncheck c1b729546fb54eb3\n");
  const ImportJournalText decks{5397, 0, 0, {"/home/ana/decks/verbos.tsv", "/tmp/\xC3\xB1 y espacios.csv"}};
  const std::string text = JournalText(decks);
  EXPECT_EQ(text,
            "ZORVA JOURNAL 1\nlength 5397\ndeck /home/ana/decks/verbos.tsv\ndeck /tmp/\xC3\xB1 y espacios.csv\n"
            "check 92a0e60d5a8c723f\n");
  auto back = ParseJournal(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, decks);
  const ImportJournalText windows{257, 0, 0, {"Z:\\decks\\a.tsv"}};
  back = ParseJournal(JournalText(windows));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, windows);
}

// Anything but the exact text of some journal is refused, even where the
// checksum is made to fit.
TEST(JournalTest, ParsingIsStrict) {
  auto withCheck = [](const std::string& body) {
    Fnv1a64 h;
    h.Add(body);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h.Value()));
    return body + "check " + hex + "\n";
  };
  const std::string good = "ZORVA JOURNAL 1\nlength 514\nrecords 2\ndigest 0000000000000abc\n";
  ASSERT_TRUE(ParseJournal(withCheck(good)).has_value());
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"the body alone", good},
      {"trailing bytes", withCheck(good) + "x"},
      {"a second line end", withCheck(good) + "\n"},
      {"CR LF", "ZORVA JOURNAL 1\r\nlength 514\r\nrecords 2\r\ndigest 0000000000000abc\r\n"},
      {"a leading blank", withCheck(" " + good)},
      {"a blank before a number", withCheck("ZORVA JOURNAL 1\nlength  514\nrecords 2\ndigest 0000000000000abc\n")},
      {"a blank after a number", withCheck("ZORVA JOURNAL 1\nlength 514 \nrecords 2\ndigest 0000000000000abc\n")},
      {"a plus sign", withCheck("ZORVA JOURNAL 1\nlength +514\nrecords 2\ndigest 0000000000000abc\n")},
      {"a minus sign", withCheck("ZORVA JOURNAL 1\nlength -514\nrecords 2\ndigest 0000000000000abc\n")},
      {"a leading zero", withCheck("ZORVA JOURNAL 1\nlength 0514\nrecords 2\ndigest 0000000000000abc\n")},
      {"no digits", withCheck("ZORVA JOURNAL 1\nlength \nrecords 2\ndigest 0000000000000abc\n")},
      {"too many digits", withCheck("ZORVA JOURNAL 1\nlength 1234567890123456789\nrecords 2\ndigest 0000000000000abc\n")},
      {"upper-case hex", withCheck("ZORVA JOURNAL 1\nlength 514\nrecords 2\ndigest 0000000000000ABC\n")},
      {"a short digest", withCheck("ZORVA JOURNAL 1\nlength 514\nrecords 2\ndigest abc\n")},
      {"fields in another order", withCheck("ZORVA JOURNAL 1\nrecords 2\nlength 514\ndigest 0000000000000abc\n")},
      {"another version", withCheck("ZORVA JOURNAL 2\nlength 514\nrecords 2\ndigest 0000000000000abc\n")},
      {"the earlier format", "ZORVA-IMPORT-1 514 2049 131 2049 140\n"},
      {"a deck without a name", withCheck("ZORVA JOURNAL 1\nlength 514\ndeck \n")},
      {"a deck without its blank", withCheck("ZORVA JOURNAL 1\nlength 514\ndeck\n")},
      {"a deck name with a CR", withCheck("ZORVA JOURNAL 1\nlength 514\ndeck /a\rb\n")},
      {"a deck name with a NUL", withCheck(std::string("ZORVA JOURNAL 1\nlength 514\ndeck /a\0b\n", 37))},
      {"a deck and a count", withCheck("ZORVA JOURNAL 1\nlength 514\ndeck /a\nrecords 2\ndigest 0000000000000abc\n")},
      {"a count and a deck", withCheck("ZORVA JOURNAL 1\nlength 514\nrecords 2\ndigest 0000000000000abc\ndeck /a\n")},
      {"a count without a digest", withCheck("ZORVA JOURNAL 1\nlength 514\nrecords 2\n")},
      {"neither decks nor a count", withCheck("ZORVA JOURNAL 1\nlength 514\n")},
      {"a deck before the length", withCheck("ZORVA JOURNAL 1\ndeck /a\nlength 514\n")},
      {"decks as one word", withCheck("ZORVA JOURNAL 1\nlength 514\ndecks /a\n")},
      {"a NUL inside", withCheck(std::string("ZORVA JOURNAL 1\nlength 5\0" "14\nrecords 2\ndigest 0000000000000abc\n", 61))},
  };
  for (const Case& c : cases) EXPECT_FALSE(ParseJournal(c.text).has_value()) << c.what;

  // Any one byte changed, the checksum's own included, is caught.
  for (const std::string& text :
       {withCheck(good), withCheck("ZORVA JOURNAL 1\nlength 514\ndeck /home/ana/a.tsv\ndeck /b.csv\n")}) {
    ASSERT_TRUE(ParseJournal(text).has_value()) << text;
    for (size_t k = 0; k < text.size(); ++k) {
      for (int flip : {0x01, 0x20, 0x80}) {
        std::string bad = text;
        bad[k] = static_cast<char>(bad[k] ^ flip);
        EXPECT_FALSE(ParseJournal(bad).has_value()) << "byte " << k << " ^ " << int(flip) << " of " << text;
      }
    }
  }
}

}  // namespace

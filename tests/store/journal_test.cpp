/*
 * Checks the journal's text form in both directions: values go through JournalText and back
 * through ParseJournal, and must come out equal. The text has a first part closed by an FNV-1a
 * check line, and an optional second part from JournalAllInText, appended to it, that sets AllIn.
 * The last test damages such texts: harm to the first part must lose the whole journal, harm to
 * the second only the second.
 */
#include "store/journal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Published FNV-1a 64 test vectors (the FNV authors' list).
TEST(JournalTest, ChecksumIsFnv1a64) {
  // The empty text adds no byte, so it checks the starting value alone; "a" checks a single step
  // and "foobar" the chaining of six.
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

// A record of 257 bytes: "a > b", zeros, hits 0.
std::string FirstRecord() {
  std::string r(257, '\0');
  r[0] = 5;
  r.replace(1, 5, "a > b");
  return r;
}

std::string Hex(const std::string& bytes) {
  std::string s;
  char two[3];
  for (char c : bytes) {
    // Without the cast, a byte from 0x80 up would be sign-extended where char is signed: 0xEE
    // would print as ffffffee, cut to "ff" by the buffer of three.
    std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
    s += two;
  }
  return s;
}

TEST(JournalTest, WrittenJournalsReadBack) {
  std::string noise(257, '\0');
  // As 37 is odd, the first 256 bytes take each byte value once, zero and line feed among them, so
  // the record must survive as hex whatever it holds.
  for (size_t k = 0; k < noise.size(); ++k) noise[k] = static_cast<char>(k * 37 + 11);
  // The lengths run up to eighteen digits, the longest here that must parse. That last one is no
  // multiple of 257, so the parser may not insist on whole records.
  const ImportJournalText cases[] = {{257, 0, FirstRecord(), false, 0},
                                     {257 * 501, 0x0123456789abcdefULL, noise, false, 0},
                                     {999999999999999999LL, ~0ULL, noise, false, 0}};
  for (const ImportJournalText& j : cases) {
    const std::string text = JournalText(j);
    auto back = ParseJournal(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, j);
    // With its second part, the digest of ZVNUEVO.TXT comes back too.
    back = ParseJournal(text + JournalAllInText(text, 0xfeedULL));
    ASSERT_TRUE(back.has_value());
    ImportJournalText all = j;
    all.AllIn = true;
    all.NewVocabDigest = 0xfeedULL;
    EXPECT_EQ(*back, all);
  }
  // The checks computed apart, by a transcription of FNV-1a in Python.
  const ImportJournalText j{514, 0xabcULL, FirstRecord(), false, 0};
  const std::string first = "ZORVA JOURNAL 2\nlength 514\nbefore 0000000000000abc\nfirst " + Hex(FirstRecord()) +
                            "\ncheck 29107dbdc0c77987\n";
  EXPECT_EQ(JournalText(j), first);
  EXPECT_EQ(JournalAllInText(first, 0xff), "reset 00000000000000ff\ncheck aa3a671f84935e51\n");
}

// Anything but the exact text of some journal is refused, even where the
// checksum is made to fit; a second part that is not exact is a torn one
// and counts as none.
TEST(JournalTest, ParsingIsStrict) {
  auto withCheck = [](const std::string& body) {
    Fnv1a64 h;
    h.Add(body);
    char hex[17];
    // The check covers the body up to and including the line feed before "check", and is padded to
    // sixteen lower-case digits.
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h.Value()));
    return body + "check " + hex + "\n";
  };
  const std::string rec = Hex(FirstRecord());
  auto body = [&](const std::string& length, const std::string& before, const std::string& first) {
    return "ZORVA JOURNAL 2\nlength " + length + "\nbefore " + before + "\nfirst " + first + "\n";
  };
  const std::string good = body("514", "0000000000000abc", rec);
  // The unchanged body must pass first; otherwise the refusals below could come from a mistake in
  // these helpers.
  ASSERT_TRUE(ParseJournal(withCheck(good)).has_value());
  // Where the check fits, only the form can be at fault. A record is 514 hex digits: substr(2)
  // leaves 512, a byte less, and substr(1) leaves 513, half a byte too few.
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"the body alone", good},
      {"CR LF", "ZORVA JOURNAL 2\r\nlength 514\r\nbefore 0000000000000abc\r\nfirst " + rec + "\r\n"},
      {"a leading blank", withCheck(" " + good)},
      {"a blank before a number", withCheck(body(" 514", "0000000000000abc", rec))},
      {"a blank after a number", withCheck(body("514 ", "0000000000000abc", rec))},
      {"a plus sign", withCheck(body("+514", "0000000000000abc", rec))},
      {"a minus sign", withCheck(body("-514", "0000000000000abc", rec))},
      {"a leading zero", withCheck(body("0514", "0000000000000abc", rec))},
      {"no digits", withCheck(body("", "0000000000000abc", rec))},
      {"too many digits", withCheck(body("1234567890123456789", "0000000000000abc", rec))},
      {"upper-case hex", withCheck(body("514", "0000000000000ABC", rec))},
      {"a short digest", withCheck(body("514", "abc", rec))},
      {"a record a byte short", withCheck(body("514", "0000000000000abc", rec.substr(2)))},
      {"a record a byte long", withCheck(body("514", "0000000000000abc", rec + "00"))},
      {"a record with an odd digit", withCheck(body("514", "0000000000000abc", rec.substr(1)))},
      {"fields in another order",
       withCheck("ZORVA JOURNAL 2\nbefore 0000000000000abc\nlength 514\nfirst " + rec + "\n")},
      {"the earlier version", withCheck("ZORVA JOURNAL 1\nlength 514\nrecords 2\ndigest 0000000000000abc\n")},
      {"the earlier deck form", withCheck("ZORVA JOURNAL 1\nlength 514\ndeck /a\n")},
      {"the earliest format", "ZORVA-IMPORT-1 514 2049 131 2049 140\n"},
  };
  for (const Case& c : cases) EXPECT_FALSE(ParseJournal(c.text).has_value()) << c.what;

  // Any one byte of the first part changed, the checksum's own included, is caught.
  const std::string text = withCheck(good);
  for (size_t k = 0; k < text.size(); ++k) {
    // The flips turn '0' into '1', 'a' into 'A', and any ASCII byte into a non-ASCII one. One
    // changed byte always alters an FNV-1a value, since each later step maps different states to
    // different states, so no flip in the body can pass by chance.
    for (int flip : {0x01, 0x20, 0x80}) {
      std::string bad = text;
      bad[k] = static_cast<char>(bad[k] ^ flip);
      EXPECT_FALSE(ParseJournal(bad).has_value()) << "byte " << k << " ^ " << int(flip);
    }
  }
  // A second part torn anywhere, or changed in any byte, is no second part.
  const std::string second = JournalAllInText(text, 0x1234);
  ASSERT_TRUE(ParseJournal(text + second)->AllIn);
  // At k = 0 nothing of the second part is left; at the last k only its closing line feed is
  // missing.
  for (size_t k = 0; k < second.size(); ++k) {
    auto torn = ParseJournal(text + second.substr(0, k));
    ASSERT_TRUE(torn.has_value()) << k;
    EXPECT_FALSE(torn->AllIn) << k;
    std::string bad = second;
    bad[k] = static_cast<char>(bad[k] ^ 0x01);
    auto changed = ParseJournal(text + bad);
    ASSERT_TRUE(changed.has_value()) << k;
    EXPECT_FALSE(changed->AllIn) << k;
  }
  EXPECT_FALSE(ParseJournal(text + second + "x")->AllIn);
}

}  // namespace

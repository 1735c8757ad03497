#include "text/codepage.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "store/vocab_file.h"
#include "support/fixture.h"

namespace {


struct Codecs {
  std::array<int, 256> ToOem{}, ToAnsi{};
  std::array<long, 256> AnsiChar{}, OemChar{};  // -1: undefined in Windows-1252
  bool Loaded = false;
};

// The table of tests/text/codecs.py, run here by Python; where no Python can
// be run (the Windows build, under wine), the table it made beforehand, in
// the file ZORVA_CODEC_TABLE names.
const Codecs& FromPython() {
  static const Codecs codecs = [] {
    Codecs c;
    std::string out;
    int status = 0;
    if (const char* made = std::getenv("ZORVA_CODEC_TABLE")) {
      out = ReadFileBytes(made);
    } else {
      FILE* p = ::popen("/usr/bin/python3 " ZORVA_TESTS_DIR "/text/codecs.py", "r");
      if (p == nullptr) return c;
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      status = ::pclose(p);
    }
    std::istringstream in(out);
    int rows = 0, b;
    while (in >> b) {
      if (b < 0 || b > 255) break;
      const auto i = static_cast<size_t>(b);
      in >> c.ToOem[i] >> c.ToAnsi[i] >> c.AnsiChar[i] >> c.OemChar[i];
      ++rows;
    }
    c.Loaded = status == 0 && rows == 256;
    return c;
  }();
  return codecs;
}

class CodePageTest : public ZorvaTest {
 protected:
  void SetUp() override {
    ZorvaTest::SetUp();
    ASSERT_TRUE(FromPython().Loaded) << "/usr/bin/python3 with its cp1252 and cp850 codecs is needed";
  }
};

ShortText Byte(size_t c) {
  ShortText t;
  t.PushBack(static_cast<uint8_t>(c));
  return t;
}

std::vector<size_t> Hex(const char* list) {
  std::istringstream in(list);
  std::vector<size_t> out;
  size_t v;
  while (in >> std::hex >> v) out.push_back(v);
  return out;
}

// The 97 characters both code pages have, each row its Windows-1252 codes,
// then the code page 850 codes of the same characters. The first 13 rows are
// the 60 that were converted before too.
struct Row {
  const char* Characters;
  const char* Ansi;
  const char* Oem;
};
constexpr size_t FormerRows = 13;
const Row ConversionSet[] = {
    {"á é í ó ú ý", "E1 E9 ED F3 FA FD", "A0 82 A1 A2 A3 EC"},
    {"Á É Í Ó Ú Ý", "C1 C9 CD D3 DA DD", "B5 90 D6 E0 E9 ED"},
    {"à è ì ò ù", "E0 E8 EC F2 F9", "85 8A 8D 95 97"},
    {"À È Ì Ò Ù", "C0 C8 CC D2 D9", "B7 D4 DE E3 EB"},
    {"â ê î ô û", "E2 EA EE F4 FB", "83 88 8C 93 96"},
    {"Â Ê Î Ô Û", "C2 CA CE D4 DB", "B6 D2 D7 E2 EA"},
    {"ä ë ï ö ü", "E4 EB EF F6 FC", "84 89 8B 94 81"},
    {"Ä Ë Ï Ö Ü", "C4 CB CF D6 DC", "8E D3 D8 99 9A"},
    {"ã õ ñ", "E3 F5 F1", "C6 E4 A4"},
    {"Ã Õ Ñ", "C3 D5 D1", "C7 E5 A5"},
    {"ç Ç", "E7 C7", "87 80"},
    {"å Å", "E5 C5", "86 8F"},
    {"¡ ¿ ¨ ´ ª º · ¬", "A1 BF A8 B4 AA BA B7 AC", "AD A8 F9 EF A6 A7 FA AA"},
    // The 37 that the conversion used to leave alone.
    {"ƒ nbsp ¢ £ ¤ ¥ ¦ § © « shy ®", "83 A0 A2 A3 A4 A5 A6 A7 A9 AB AD AE", "9F FF BD 9C CF BE DD F5 B8 AE F0 A9"},
    {"¯ ° ± ² ³ µ ¶ ¸ ¹ » ¼ ½ ¾", "AF B0 B1 B2 B3 B5 B6 B8 B9 BB BC BD BE", "EE F8 F1 FD FC E6 F4 F7 FB AF AC AB F3"},
    {"Æ Ð × Ø Þ ß æ ð ÷ ø þ ÿ", "C6 D0 D7 D8 DE DF E6 F0 F7 F8 FE FF", "92 D1 9E 9D E8 E1 91 D0 F6 9B E7 98"},
};

TEST_F(CodePageTest, AnsiToOemEveryByteAsTheCodecsHaveIt) {
  const Codecs& c = FromPython();
  for (size_t b = 0; b < 256; ++b) {
    ShortText out = AnsiToOem(Byte(b));
    ASSERT_EQ(out.Length(), 1u);
    EXPECT_EQ(out[0], c.ToOem[b]) << "Windows-1252 byte 0x" << std::hex << b;
  }
}

TEST_F(CodePageTest, OemToAnsiEveryByteAsTheCodecsHaveIt) {
  const Codecs& c = FromPython();
  for (size_t b = 0; b < 256; ++b) {
    ShortText out = OemToAnsi(Byte(b));
    ASSERT_EQ(out.Length(), 1u);
    EXPECT_EQ(out[0], c.ToAnsi[b]) << "code page 850 byte 0x" << std::hex << b;
  }
}

TEST_F(CodePageTest, TheNinetySevenSharedCharactersAreExactInverses) {
  // The listed pairs, as the codecs see them: a typing slip shows here.
  const Codecs& c = FromPython();
  size_t listed = 0;
  for (const Row& r : ConversionSet) {
    auto a = Hex(r.Ansi), o = Hex(r.Oem);
    ASSERT_EQ(a.size(), o.size()) << r.Characters;
    for (size_t k = 0; k < a.size(); ++k) {
      EXPECT_EQ(c.AnsiChar[a[k]], c.OemChar[o[k]]) << r.Characters << " #" << k;
      EXPECT_EQ(AnsiToOem(Byte(a[k]))[0], o[k]) << std::hex << a[k];
      EXPECT_EQ(OemToAnsi(Byte(o[k]))[0], a[k]) << std::hex << o[k];
      ++listed;
    }
  }
  EXPECT_EQ(listed, 97u);
  // And no other code above 127 keeps its character both ways.
  size_t inverse = 0;
  for (size_t b = 0x80; b < 256; ++b)
    if (OemToAnsi(AnsiToOem(Byte(b)))[0] == b && AnsiToOem(Byte(b))[0] >= 0x80) ++inverse;
  EXPECT_EQ(inverse, 97u);
}

TEST_F(CodePageTest, WholeTextsByteByByte) {
  EXPECT_EQ(AnsiToOem(ShortText()).Length(), 0u);
  EXPECT_EQ(OemToAnsi(ShortText()).Length(), 0u);

  // Every byte in one text, so that no byte is converted twice or shifted.
  const Codecs& c = FromPython();
  std::string all;
  for (size_t b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  ShortText text(all);
  ShortText oem = AnsiToOem(text), ansi = OemToAnsi(text);
  ASSERT_EQ(oem.Length(), 255u);
  ASSERT_EQ(ansi.Length(), 255u);
  for (size_t b = 1; b < 256; ++b) {
    EXPECT_EQ(oem[b - 1], c.ToOem[b]);
    EXPECT_EQ(ansi[b - 1], c.ToAnsi[b]);
  }
  EXPECT_EQ(text.Str(), all);  // the argument is left alone
}

TEST_F(CodePageTest, NotepadSignsComeBackAsTheyReadNotAsOtherLetters) {
  struct Case {
    const char* what;
    std::string typed;   // Windows-1252, as Notepad saves it
    std::string stored;  // code page 850
    std::string back;    // Windows-1252 again
  };
  const Case cases[] = {
      {"é", "\xE9", "\x82", "\xE9"},
      {"typographic apostrophes", "it\x92s \x91x\x92", "it's 'x'", "it's 'x'"},
      {"typographic double quotes", "\x93hola\x94 \x84x\x93", "\"hola\" \"x\"", "\"hola\" \"x\""},
      {"dashes, bullet", "a\x96" "b\x97" "c \x95", "a-b-c \xFA", "a-b-c \xB7"},
      {"single angle quotes as double ones, circumflex, tilde", "\x8Bx\x9B \x88\x98", "\xAEx\xAF ^~",
       "\xABx\xBB ^~"},
      {"low single quote, ellipsis", "a\x82" "b\x85", "a'b?", "a'b?"},
      {"no look-alike: euro, dagger, per mille, trade mark", "\x80\x86\x87\x89\x99", "?????", "?????"},
      {"no look-alike: S, Z, OE, Y with marks", "\x8A\x9A\x8C\x9C\x8E\x9E\x9F", "???????", "???????"},
      {"undefined codes", "\x81\x8D\x8F\x90\x9D", "?????", "?????"},
      {"Spanish quotation marks", "\xABs\xED\xBB", "\xAEs\xA1\xAF", "\xABs\xED\xBB"},
      {"no-break space, sharp s, degree", "\xA0\xDF\xB0", "\xFF\xE1\xF8", "\xA0\xDF\xB0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShortText stored = AnsiToOem(ShortText(c.typed));
    EXPECT_EQ(stored.Str(), c.stored);
    EXPECT_EQ(OemToAnsi(stored).Str(), c.back);
  }
  // Box drawing, blocks, dotless i and double low line have no Windows-1252 form.
  EXPECT_EQ(OemToAnsi("\xC9\xCD\xBB\xB0\xDB\xD5\xF2").Str(), "???????");
}

TEST_F(CodePageTest, NoLookAlikeIsASeparator) {
  // ">" divides an entry and ",", "." and ";" its translations: only those
  // characters themselves may become them, in either direction.
  auto separator = [](int b) { return b == '>' || b == ',' || b == '.' || b == ';'; };
  for (size_t b = 0x80; b < 256; ++b) {
    EXPECT_FALSE(separator(AnsiToOem(Byte(b))[0])) << "Windows-1252 byte 0x" << std::hex << b;
    EXPECT_FALSE(separator(OemToAnsi(Byte(b))[0])) << "code page 850 byte 0x" << std::hex << b;
  }
  for (char32_t ch = 0x80; ch < 0x30000; ++ch)
    EXPECT_FALSE(separator(OemOf(ch))) << "U+" << std::hex << static_cast<long>(ch);
  // The Windows-1252 line of the report, as it is stored: one ">" only.
  ShortText stored = AnsiToOem("a\x9B" "b > c");
  EXPECT_EQ(stored.Str(), "a\xAF" "b > c");
  EXPECT_EQ(stored.Find(">"), 4u);
}

TEST_F(CodePageTest, OneCharacterByTheSameRule) {
  const Codecs& c = FromPython();
  for (size_t b = 0x80; b < 256; ++b)
    EXPECT_EQ(OemOf(static_cast<char32_t>(c.OemChar[b])), b) << "code page 850 byte 0x" << std::hex << b;
  for (size_t b = 0; b < 0x80; ++b) EXPECT_EQ(OemOf(static_cast<char32_t>(b)), b);
  EXPECT_EQ(OemOf(U'\u201C'), '"');
  EXPECT_EQ(OemOf(U'\u2022'), 0xFA);
  // Pictures of control codes on a DOS screen are not characters to store.
  for (char32_t pictured : {U'\u263A', U'\u266A', U'\u2302', U'\u2190'}) EXPECT_EQ(OemOf(pictured), '?');
  for (char32_t none : {U'\u20AC', U'\u03A9', U'\u6F22', U'\U0001F600', U'\uFFFD', char32_t{0x85}}) EXPECT_EQ(OemOf(none), '?');
}

TEST_F(CodePageTest, Windows1252CharactersAsTheCodecHasThem) {
  const Codecs& c = FromPython();
  for (size_t b = 0; b < 256; ++b) {
    // The five undefined codes stand for the control characters of their number.
    char32_t expected = c.AnsiChar[b] < 0 ? static_cast<char32_t>(b) : static_cast<char32_t>(c.AnsiChar[b]);
    EXPECT_EQ(Windows1252ToUnicode(static_cast<uint8_t>(b)), expected) << std::hex << b;
    EXPECT_EQ(UnicodeToWindows1252(expected), std::optional<uint8_t>(static_cast<uint8_t>(b))) << std::hex << b;
  }
  EXPECT_EQ(UnicodeToWindows1252(U'\u0131'), std::nullopt);
  EXPECT_EQ(UnicodeToWindows1252(U'\u2500'), std::nullopt);
}

TEST_F(CodePageTest, BuiltInEntriesAreWrittenOutAsBefore) {
  // Each of their bytes is ASCII or one of the 60 characters that were
  // converted the same way before, so ZVLISTA.TXT and ZVCOPIA.TXT get the
  // very bytes they got before.
  std::array<size_t, 256> before;
  for (size_t b = 0; b < 256; ++b) before[b] = b;
  for (size_t r = 0; r < FormerRows; ++r) {
    auto a = Hex(ConversionSet[r].Ansi), o = Hex(ConversionSet[r].Oem);
    for (size_t k = 0; k < a.size(); ++k) before[o[k]] = a[k];
  }
  const ShortText* entries = BuiltInEntries();
  for (int i = 0; i < BuiltInEntryCount; ++i) {
    std::string expected;
    for (size_t k = 0; k < entries[i].Length(); ++k) expected += static_cast<char>(before[entries[i][k]]);
    EXPECT_EQ(OemToAnsi(entries[i]).Str(), expected) << entries[i].Str();
  }
}

}  // namespace

// The plain lines' text: what a typed line means, what it becomes in code
// page 850, and what code page 850 becomes in the locale's encoding.
#include "console/plain_text.h"

#include <gtest/gtest.h>

#include <string>

#include "console/answer_line.h"

namespace {

using plain::Said;

TEST(PlainSaid, LinesAreAnswersCommandsOrHelp) {
  struct Case {
    std::string_view Line;
    Said::Kind What;
    std::string_view Text;  // the answer's bytes, for answers
    uint8_t Code;
  };
  const Case cases[] = {
      {"negro", Said::Kind::Answer, "negro", 0},
      {"", Said::Kind::Answer, "", 0},
      {" :salir", Said::Kind::Answer, " :salir", 0},  // a blank first: an answer, graded as typed
      {"::", Said::Kind::Answer, ":", 0},
      {"::salir", Said::Kind::Answer, ":salir", 0},
      {":::x", Said::Kind::Answer, "::x", 0},
      {":nuevo", Said::Kind::Command, "", CmdNew},
      {":reiniciar", Said::Kind::Command, "", CmdImport},
      {":imprimir", Said::Kind::Command, "", CmdPrint},
      {":eliminar", Said::Kind::Command, "", CmdDelete},
      {":salir", Said::Kind::Command, "", CmdQuit},
      {": Salir ", Said::Kind::Command, "", CmdQuit},
      {":SALIR", Said::Kind::Command, "", CmdQuit},
      {":ayuda", Said::Kind::Help, "", 0},
      {":", Said::Kind::Unknown, "", 0},
      {":sal", Said::Kind::Unknown, "", 0},
      {":salirr", Said::Kind::Unknown, "", 0},
      {":salir ya", Said::Kind::Unknown, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Line));
    const Said said = plain::ReadSaid(c.Line);
    EXPECT_EQ(said.What, c.What);
    if (c.What == Said::Kind::Answer) {
      EXPECT_EQ(said.Text, c.Text);
    }
    if (c.What == Said::Kind::Command) {
      EXPECT_EQ(said.Code, c.Code);
    }
  }
}

TEST(PlainTypedText, LinesBecomeWhatTheAnswerLineWouldHold) {
  struct Case {
    std::string Line;
    size_t Width;
    std::string Cp850;
  };
  const Case cases[] = {
      {"negro", 78, "negro"},
      {"Casta\xC3\xB1o", 78, "Casta\xA4o"},         // precomposed ñ
      {"Cafe\xCC\x81", 78, "Caf\x82"},              // e and a combining acute: é
      {"CAF\xC3\x89", 78, "CAF\x90"},               // É
      {"a\tb\x01" "c\x7F", 78, "abc"},              // control characters dropped
      {"a\xE9z", 78, "a\x82z"},                     // no UTF-8: Windows-1252, é
      {"\x93hola\x94 \xA4", 78, "hola \xCF"},         // quotes without a code page 850 form dropped, ¤ kept
      {"\xE2\x82\xAC" "5", 78, "5"},                // the euro sign has no code page 850 form
      {"  gris ", 78, "  gris "},                   // blanks kept: they count in grading
      {std::string(90, 'x'), 78, std::string(78, 'x')},
      {"abc", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Line);
    EXPECT_EQ(plain::TypedText(c.Line, c.Width).Str(), c.Cp850);
  }
}

TEST(PlainLocaleText, NoByteOfAnyCodePageCharacterIsAControlCharacter) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (lines::Encoding e : {lines::Encoding::Utf8, lines::Encoding::Ascii}) {
    const std::string out = plain::LocaleText(all, e);
    for (char c : out) {
      const auto byte = static_cast<unsigned char>(c);
      EXPECT_GE(byte, 0x20);
      EXPECT_NE(byte, 0x7F);
      if (e == lines::Encoding::Ascii) {
        EXPECT_LT(byte, 0x80);
      }
    }
  }
}

TEST(PlainLocaleText, Utf8IsTheScreensCharacters) {
  // Byte 0 shows as a blank, 31 as the downward triangle, the accents as
  // themselves, and the soft hyphen as a visible hyphen.
  EXPECT_EQ(plain::LocaleText(std::string_view("\x00\x1F\xA4\x82\xF0", 5), lines::Encoding::Utf8),
            " \xE2\x96\xBC\xC3\xB1\xC3\xA9-");
}

TEST(PlainLocaleText, AsciiLookAlikes) {
  struct Case {
    std::string_view Cp850;
    std::string_view Ascii;
  };
  const Case cases[] = {
      {"Marr\xA2n; Casta\xA4o; Caf\x82", "Marron; Castano; Cafe"},
      {"\xA5\x90\x9A\x8E\x80", "NEUAC"},  // Ñ É Ü Ä Ç
      {"\xE1", "ss"},                     // ß
      {"\x91\x92", "aeAE"},               // æ Æ
      {"\xA8\xAD", "?!"},                 // ¿ ¡
      {"\xAB", "1/2"},                    // ½
      {"\xFD\xA6", "2a"},                 // ² ª
      {"\x1F\xC9", "??"},                 // ▼ ╔: no look-alike
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Cp850));
    EXPECT_EQ(plain::LocaleText(c.Cp850, lines::Encoding::Ascii), c.Ascii);
  }
}

}  // namespace

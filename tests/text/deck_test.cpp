/*
 * Feeds whole decks, held in memory as byte strings, to ReadDeck and checks what comes out.
 * Records gathers what the reader's callback delivers into plain Rec values, which two tests
 * compare with the expected lists. The third test expects a refusal and compares the full text
 * that DeckMessage makes of the error. The tests are tables, so a new rule usually needs only a
 * new row, and SCOPED_TRACE names the row that failed.
 */
#include "text/deck.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A copy of one DeckRecord that can be compared and printed. Line is where the record starts, with
// header lines, empty lines and line breaks inside quotes all counted. Equality covers every
// field, so a right text reported at a wrong line still fails.
struct Rec {
  int Line;
  std::string Word, Translations;
  // An empty hits column counts as none too. The mark cannot be mistaken for a real value, as the
  // reader accepts 0 to 13 and refuses a written -1.
  int Hits;  // -1: none in the file
  friend bool operator==(const Rec&, const Rec&) = default;
};

// GoogleTest finds this through the namespace of Rec and uses it when a comparison fails. The
// brackets make blanks at the ends visible, as in the expected " c" of the no-break space case.
std::ostream& operator<<(std::ostream& o, const Rec& r) {
  return o << r.Line << ": [" << r.Word << "] [" << r.Translations << "] " << r.Hits;
}

// Runs the reader over `bytes` and returns the records in the order they were delivered. The
// outcome goes to the caller through `ok` and `error`, so one helper serves both the decks that
// must be read and those that must be refused.
std::vector<Rec> Records(const std::string& bytes, DeckError& error, bool& ok) {
  std::vector<Rec> out;
  ok = ReadDeck(bytes, [&](const DeckRecord& r) {
    out.push_back({r.Line, r.Word, r.Translations, r.Hits ? int(*r.Hits) : -1});
  }, error);
  return out;
}

// UTF-16 of ASCII and Latin-1 text, little or big end first, with its mark.
std::string Utf16(const std::string& latin1, bool big) {
  // The byte-order mark comes first. Neither literal holds a zero byte, so both are taken whole.
  std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : latin1) {
    // A Latin-1 byte is its own Unicode number, so the high half of each unit is zero: F1 becomes
    // F1 00 little end first and 00 F1 big end first.
    char hi = 0, lo = c;
    // The braces build a string of exactly two characters, so the zero byte is kept as content and
    // does not end the string.
    out += big ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

// `n` counts copies, not bytes: 126 copies of the two bytes C3 B1 are 252 bytes but 126
// characters, which is what the tests of the length limit rely on.
std::string Repeat(std::string_view s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Decks that must be read to the end. In the first one the header sets columns 1, 2, 3 and 6
// aside, which leaves 4 and 5 as the word and its translations. Where a third column is left, it
// holds the hits.
TEST(Deck, FilesAndTheRecordsTheyMake) {
  // Together with 126 letters w this makes the longest entry that fits: 126 + 126 + 3 for what
  // joins the sides is 255 characters, though the same text takes 381 bytes.
  const std::string enye126 = Repeat("\xC3\xB1", 126);
  const struct {
    const char* what;
    // Some literals are split after a hex escape because the escape takes in every hex digit that
    // follows: \xBE written directly before b would be read as one escape, BEb.
    std::string bytes;
    std::vector<Rec> records;
  } cases[] = {
      {"plain-text export of a flashcard program: guid, notetype, deck and tags columns, HTML",
       "#separator:tab\n#html:true\n#guid column:1\n#notetype column:2\n#deck column:3\n#tags column:6\n"
       "Xk3!pQ\tBasic\tEspa\xC3\xB1ol::Colores\t<b>red</b>\trojo<br>colorado\tcolor basic\n"
       "a8/Lm0\tBasic (and reversed card)\tEspa\xC3\xB1ol::Casa\t\"<div>the&nbsp;house</div>\"\t"
       "\"<div>la casa;</div>\n<div>el hogar</div>\"\t\n"
       "Qr7zZ1\tBasic\tEspa\xC3\xB1ol\tfish &amp; chips\tpescado &quot;frito&quot; &#x26; papas\tcomida\n",
       {{7, "red", "rojo, colorado", -1}, {8, "the house", "la casa; el hogar", -1},
        {10, "fish & chips", "pescado \"frito\" & papas", -1}}},
      {"comma named in the header; #columns: and other headers skipped",
       "#separator:comma\n#columns:front,back\n#deck:Colores\n#tags:a b\nred,rojo\nblue,\"azul, celeste\"\n",
       {{5, "red", "rojo", -1}, {6, "blue", "azul, celeste", -1}}},
      {"semicolon sniffed from the first line, CR LF line ends, an empty line",
       "red;rojo, colorado\r\n\r\nblue;azul\r\n", {{1, "red", "rojo, colorado", -1}, {3, "blue", "azul", -1}}},
      {"tab wins over semicolon and comma; hits present and absent",
       "red\trojo; colorado, encarnado\t3\nblue\tazul\t\ngreen\tverde\t 13 \nwhite\tblanco\n",
       {{1, "red", "rojo; colorado, encarnado", 3}, {2, "blue", "azul", -1}, {3, "green", "verde", 13},
        {4, "white", "blanco", -1}}},
      {"pipe by name and by the character", "#separator:pipe\nred|rojo|0\n", {{2, "red", "rojo", 0}}},
      {"the separator character itself", "#separator:|\nred|rojo\n", {{2, "red", "rojo", -1}}},
      {"quoted fields with separators, doubled quotes and line breaks",
       "\"big, red\",\"he said \"\"rojo\"\"\"\n\"two\nlines\",\"three\r\nmore\nlines\",2\nlast,\"x\"\n",
       {{1, "big, red", "he said \"rojo\"", -1}, {2, "two lines", "three more lines", 2}, {6, "last", "x", -1}}},
      {"without #html:true markup stays", "red\t<b>rojo</b> &amp; co\n", {{1, "red", "<b>rojo</b> &amp; co", -1}}},
      // The guess looks outside quotes only; quoted fields may span lines.
      {"a semicolon inside quotes is no separator", "\"red; scarlet\",rojo\n", {{1, "red; scarlet", "rojo", -1}}},
      {"a tab inside quotes is no separator", "\"a\tb\";c\n", {{1, "a b", "c", -1}}},
      {"quotes spanning lines", "\"x\ny;z\",w\n", {{1, "x y;z", "w", -1}}},
      {"a doubled quote keeps the field open", "\"a \"\"b;\"\" c\",d\n", {{1, "a \"b;\" c", "d", -1}}},
      {"a separator after a quoted field", "\"a,b\";c,d\n", {{1, "a,b", "c,d", -1}}},
      {"an empty side in quotes is meant", "\"\"\tsolo\nhola\t\"\"\n", {{1, "", "solo", -1}, {2, "hola", "", -1}}},
      {"a no-break space is a blank", "a\xC2\xA0" "b\t\xC2\xA0" "c\n", {{1, "a b", " c", -1}}},
      {"a > in the translations side stays", "menos\tless > none\n", {{1, "menos", "less > none", -1}}},
      // Only strict UTF-8 is UTF-8: an overlong '>' (C0 BE) makes the line
      // Windows-1252, where it is two letters; NFC makes no ';' of U+037E.
      {"an overlong > is no separator", "x\xC0\xBEy\tz\n", {{1, "x\xC3\x80\xC2\xBEy", "z", -1}}},
      {"a surrogate in UTF-8 is no character", "x\xED\xA0\x80y\tz\n", {{1, "x\xC3\xAD \xE2\x82\xACy", "z", -1}}},  // its A0 a blank
      {"U+037E stays itself", "a\xCD\xBE" "b;c\n", {{1, "a\xCD\xBE" "b", "c", -1}}},
      {"255 characters fit, not bytes", std::string(126, 'w') + "\t" + enye126 + "\n",
       {{1, std::string(126, 'w'), enye126, -1}}},
      {"UTF-8 precomposed", "caf\xC3\xA9\tcaf\xC3\xA9 con leche\n", {{1, "caf\xC3\xA9", "caf\xC3\xA9 con leche", -1}}},
      {"Windows-1252, and a UTF-8 line beside it", "caf\xE9\t\x93" "caliente\x94\nni\xC3\xB1o\tchild\n",
       {{1, "caf\xC3\xA9", "\xE2\x80\x9C" "caliente\xE2\x80\x9D", -1}, {2, "ni\xC3\xB1o", "child", -1}}},
      {"UTF-8 with its byte-order mark", "\xEF\xBB\xBF" "#separator:tab\nni\xC3\xB1o\tchild\n",
       {{2, "ni\xC3\xB1o", "child", -1}}},
      {"UTF-16 little end first", Utf16("ni\xF1o\tchild\r\nred\trojo\t4\r\n", false),
       {{1, "ni\xC3\xB1o", "child", -1}, {2, "red", "rojo", 4}}},
      {"UTF-16 big end first", Utf16("#separator:comma\nni\xF1o,child\n", true), {{2, "ni\xC3\xB1o", "child", -1}}},
      {"a tab inside a quoted field of a comma file", "#separator:,\n\"a\tb\",c\n", {{2, "a b", "c", -1}}},
      {"media dropped, line breaks and list items as separate translations, a sentence's stop",
       "#html:true\ngato [sound:gato.mp3]\tel gato<br>la gata[sound:gata.ogg]\n"
       "tired\t<ul><li>Estoy cansado.</li><li>Estoy cansada.</li></ul>\n"
       "hi\t<p>\xC2\xA1Hola!</p><p>Buenas.</p>\n",
       {{2, "gato", "el gato, la gata", -1}, {3, "tired", "Estoy cansado, Estoy cansada", -1},
        {4, "hi", "\xC2\xA1Hola!, Buenas.", -1}}},
      {"a header row: hits that are no number, then numbers", "word,translation,hits\ngato,cat,3\nperro,dog,0\n",
       {{2, "gato", "cat", 3}, {3, "perro", "dog", 0}}},
      {"a header row: the names of #columns:", "#columns:word\ttranslation\nword\ttranslation\ngato\tcat\n",
       {{3, "gato", "cat", -1}}},
      {"a row like the names later on is an entry", "#columns:a,b\nx,y\na,b\n", {{2, "x", "y", -1}, {3, "a", "b", -1}}},
      {"an empty file", "", {}},
      {"headers only", "#separator:tab\n#html:true\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DeckError error;
    // Starts as the opposite of what is expected, so only the result of ReadDeck can make the
    // check pass.
    bool ok = false;
    std::vector<Rec> got = Records(c.bytes, error, ok);
    // Not fatal, so the records are still compared after a refusal and show how far the reading
    // got.
    EXPECT_TRUE(ok) << error.Line << ": " << error.Why;
    EXPECT_EQ(got, c.records);
  }
}

// A letter and its combining accent become one character once the deck's
// fields are composed to NFC, whichever way the file was decoded.
TEST(Deck, DecomposedUtf8IsComposed) {
  const struct {
    // The UTF-16 case gives its length, 18, because a string made from a bare literal would end at
    // the first zero byte. Its bytes 01 03 are U+0301, the combining acute accent.
    std::string bytes;
    std::vector<Rec> records;
  } cases[] = {
      {"cafe\xCC\x81\tcoffee\n", {{1, "caf\xC3\xA9", "coffee", -1}}},
      // A line of Windows-1252 elsewhere: the file goes through the decoder.
      {"cafe\xCC\x81\tcoffee\nni\xF1o\tchild\n", {{1, "caf\xC3\xA9", "coffee", -1}, {2, "ni\xC3\xB1o", "child", -1}}},
      {std::string("\xFF\xFE" "c\0a\0f\0e\0\x01\x03\t\0x\0\n\0", 18), {{1, "caf\xC3\xA9", "x", -1}}},
      // A mark with nothing to join stays; a precomposed letter is kept.
      {"\xCC\x81x\tn\xC3\xB1\n", {{1, "\xCC\x81x", "n\xC3\xB1", -1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    DeckError error;
    bool ok = false;
    std::vector<Rec> got = Records(c.bytes, error, ok);
    // Fatal, unlike the check in the test above: the first deck refused here ends the test, and
    // the remaining rows are not run.
    ASSERT_TRUE(ok) << error.Why;
    EXPECT_EQ(got, c.records);
  }
}

// Several rows differ from an accepted deck in one detail. `<b>red</b>` is refused without
// #html:true, because the ">" of the tags then stays in the word. With it, `x &gt; y` is refused
// as well, so the check sees the decoded text. A ">" followed by U+0338 is refused although the
// pair has a single composed form, U+226F.
TEST(Deck, RefusalsSayWhereAndWhy) {
  const struct {
    // Rows with a NUL give the length, or the literal would end there. A NUL byte in a plain deck
    // is refused for the file as a whole, with no line number; a NUL character in UTF-16 is
    // reported at its line, also when the deck has no byte-order mark.
    std::string bytes;
    std::string message;
  } cases[] = {
      {"red\trojo\nalone\n", "deck.txt:2: fewer than two fields (a word side and a translations side are needed)"},
      {"#guid column:1\nid\tred\n", "deck.txt:2: fewer than two fields (a word side and a translations side are needed)"},
      {"red\trojo\n  \tnada\n", "deck.txt:2: the word side is empty"},
      {"#html:true\n<br>\tnada\n", "deck.txt:2: the word side is empty"},
      {"red\trojo\t14\n", "deck.txt:1: hits must be a number from 0 to 13, not \"14\""},
      {"red\trojo\t-1\n", "deck.txt:1: hits must be a number from 0 to 13, not \"-1\""},
      {"red\trojo\tmany\n", "deck.txt:1: hits must be a number from 0 to 13, not \"many\""},
      // A first row whose hits are no number, then one without hits: no header row.
      {"word,translation,hits\ngato,cat\n", "deck.txt:1: hits must be a number from 0 to 13, not \"hits\""},
      {"word,translation,hits\ngato,cat,x\n", "deck.txt:1: hits must be a number from 0 to 13, not \"hits\""},
      {"gato,cat,1\nword,translation,hits\n", "deck.txt:2: hits must be a number from 0 to 13, not \"hits\""},
      {"red,rojo\n\"open,field\nnever closed\n", "deck.txt:2: a quoted field is not closed"},
      {std::string("red\trojo\nblue\0\tazul\n", 20), "deck.txt: not a text file (it holds a NUL byte)"},
      {Utf16(std::string("red\trojo\nbl\0ue\tazul\n", 20), false), "deck.txt:2: a NUL character, which no entry can hold"},
      {std::string("r\0e\0d\0\t\0r\0\n\0a\0\0\0\t\0b\0", 20), "deck.txt:2: a NUL character, which no entry can hold"},
      // A '>' in the word side would part the entry elsewhere, whatever wrote it.
      {"-> arrow\tflecha\n", "deck.txt:1: the word side holds \">\", which parts an entry's sides"},
      {"a > b,c\n", "deck.txt:1: the word side holds \">\", which parts an entry's sides"},
      {"\"x>y\",z\n", "deck.txt:1: the word side holds \">\", which parts an entry's sides"},
      {"#html:true\nx &gt; y\tmayor que\n", "deck.txt:2: the word side holds \">\", which parts an entry's sides"},
      {"<b>red</b>\trojo\n", "deck.txt:1: the word side holds \">\", which parts an entry's sides"},
      {"x >\xCC\xB8 y\tz\n", "deck.txt:1: the word side holds \">\", which parts an entry's sides"},
      {"hola,\n", "deck.txt:1: the translations side is empty"},
      {"hola\t \xC2\xA0\n", "deck.txt:1: the translations side is empty"},
      {"#html:true\nhola\t<br>&nbsp;\n", "deck.txt:2: the translations side is empty"},
      {std::string(253, 'w') + "\tx\n", "deck.txt:1: the entry would be 257 characters long; at most 255 fit"},
      {std::string(300, 'w') + ",long\n", "deck.txt:1: the entry would be 307 characters long; at most 255 fit"},
      {"w\t" + Repeat("\xC3\xB1", 252) + "\n", "deck.txt:1: the entry would be 256 characters long; at most 255 fit"},
      // The hits column of any length, parsed without overflow.
      {"red\trojo\t99999999999999999999\n", "deck.txt:1: hits must be a number from 0 to 13, not \"99999999999999999999\""},
      {"red\trojo\t2147483648\n", "deck.txt:1: hits must be a number from 0 to 13, not \"2147483648\""},
      {"red\trojo\t+3\n", "deck.txt:1: hits must be a number from 0 to 13, not \"+3\""},
      {"red\trojo\t3x\n", "deck.txt:1: hits must be a number from 0 to 13, not \"3x\""},
      {"#separator:tabs\nred\trojo\n", "deck.txt:1: unknown separator \"tabs\""},
      {"#separator:tab\n#tags column:x\nred\trojo\n", "deck.txt:2: #tags column: takes a column number from 1 on"},
      {"#html:yes\nred\trojo\n", "deck.txt:1: #html: takes true or false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    DeckError error;
    // Starts as true here, so a pass needs ReadDeck to have answered false.
    bool ok = true;
    // The returned records are dropped, so this test does not fix whether records before the
    // faulty line are delivered.
    Records(c.bytes, error, ok);
    EXPECT_FALSE(ok);
    // The name is only text for the message; no file is opened. Comparing the whole string fixes
    // the line, the reason and the wording at once, so a reworded message has to be changed in the
    // table too.
    EXPECT_EQ(DeckMessage("deck.txt", error), c.message);
  }
}

}  // namespace

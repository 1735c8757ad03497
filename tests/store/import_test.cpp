/*
 * Runs ImportNewVocabulary on hand-made ZVNUEVO.TXT files and compares the resulting bytes of
 * ZORVA.DAT and the position of VocabFile with what is expected. The fixture writes a header and
 * two entries, opens them and keeps their bytes, so whatever follows that prefix was appended by
 * the import. Conversion cases go through one table-driven helper, which rebuilds the vocabulary
 * for each text. The remaining tests call the import directly, for a missing or untouched file, a
 * repeated run, an editor's copy and files that cannot be replaced. Input is Windows-1252, UTF-8
 * or UTF-16, while stored entries are in code page 850, hence the different escapes for one
 * letter.
 */
#include "store/import.h"

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "store/vocab_file.h"
#include "support/fixture.h"

namespace {

// Two empty lines and the format line in Windows-1252 (ó = 0xF3).
const std::string ResetFile = "\r\n\r\nPalabra > Traducci\xF3n#1, Traducci\xF3n#2, Traducci\xF3n#N\r\n";
const std::string TemplateAnsi = "Palabra > Traducci\xF3n#1, Traducci\xF3n#2, Traducci\xF3n#N";
// The same line as it would be stored: ó is 0xF3 in Windows-1252 but 0xA2 in code page 850.
const std::string TemplateOem = "Palabra > Traducci\xA2n#1, Traducci\xA2n#2, Traducci\xA2n#N";

// Taking the array by reference keeps its length, so zero bytes inside the text survive; building
// from a plain pointer would stop at the first one, after FF FE 50 in the little-endian case. N -
// 1 leaves out the literal's own terminator.
template <size_t N>
std::string Utf16(const char (&s)[N]) {
  return std::string(s, N - 1);
}

class ImportTest : public ZorvaTest {
 protected:
  void SetUp() override {
    ZorvaTest::SetUp();
    WriteVocabulary({{"header", 0}, {"Black > Negro", 3}, {"Red > Rojo", 13}});
    OpenVocabulary();
    // Stays valid for the table-driven cases too, because they write the same three records again.
    before_ = ReadFileBytes("ZORVA.DAT");
  }
  // The records appended after the three of the fixture.
  std::string Appended() { return ReadFileBytes("ZORVA.DAT").substr(before_.size()); }

  // The expected entries are listed in file order and in their stored form, with the separator
  // already spelled " > ".
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> entries;  // code page 850
  };
  // Imports each text into a fresh copy of the fixture.
  void ExpectImports(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      WriteVocabulary({{"header", 0}, {"Black > Negro", 3}, {"Red > Rojo", 13}});
      // VocabFile is still open from SetUp or from the previous case, so it is closed and opened
      // again to start on the rewritten file.
      Close(VocabFile);
      OpenVocabulary();
      WriteFileBytes("ZVNUEVO.TXT", c.text);

      ImportNewVocabulary();

      std::string expected;
      // A new entry starts with zero hits.
      for (const auto& e : c.entries) expected += RecordBytes(e, 0);
      EXPECT_EQ(ReadFileBytes("ZORVA.DAT").substr(0, before_.size()), before_);
      EXPECT_EQ(Appended(), expected);
      // Records count from 0, the header being 0, so the first appended one is number 3. After two
      // imports the position is 5, just past the last record.
      EXPECT_EQ(FilePos(VocabFile), static_cast<int32_t>(3 + c.entries.size()));
      EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), ResetFile);
      EXPECT_FALSE(PathExists("ZVNUEVO.TMP"));
    }
  }

  std::string before_;
};

// A line is split at its first separator: "x>y > z" gives "x" and "y > z", stored as "x > y > z",
// where a split at the last would have kept "x>y".
TEST_F(ImportTest, LinesBecomeEntriesAndTheFileIsReset) {
  // The limit of 255 applies to the finished entry: "w > " takes 4 characters, which leaves 251 of
  // the 300. The excess is dropped and does not spill into an entry of its own.
  const std::string longTail(300, 'x');
  // Far beyond any entry: "big > " takes 6 characters, so 249 of these remain, and the line after
  // it must still come in whole.
  const std::string megabyte(1 << 20, 'y');
  ExpectImports({
      {"a plain line", "friendship > amistad\r\n", {"friendship > amistad"}},
      {"blanks around each side", "   give up   >   rendirse, abandonar   \r\n", {"give up > rendirse, abandonar"}},
      {"no blanks at all", "a>b\r\n", {"a > b"}},
      {"two separators", "x>y > z\r\n", {"x > y > z"}},
      {"only the separator", ">\r\n", {" > "}},
      {"blank side", "   >  solo\r\n", {" > solo"}},
      {"lines without a separator", "\r\n   \r\nVocabulario de hoy\r\ncat > gato\r\n", {"cat > gato"}},
      {"the template is skipped", ResetFile + "dog > perro\r\n", {"dog > perro"}},
      {"the template after a blank is an entry", " " + TemplateAnsi + "\r\n", {TemplateOem}},
      {"the template in another case is an entry", "palabra > traducci\xF3n\r\n", {"palabra > traducci\xA2n"}},
      {"accents and the closing quote", "ni\xF1o > bo\xF3, it\x92s, \xC9\xE9\r\n", {"ni\xA4o > bo\xA2, it's, \x90\x82"}},
      {"a line over 255 characters",
       "w>" + longTail + "\r\nnext > siguiente\r\n",
       {"w > " + std::string(251, 'x'), "next > siguiente"}},
      {"Ctrl-Z ends the text", "a > b\r\nc > d\x1A" "e > f\r\n", {"a > b", "c > d"}},
      {"Ctrl-Z on a line of its own", "a > b\r\n\x1A\r\nc > d\r\n", {"a > b"}},
      {"NUL bytes are dropped", std::string("a\0b > c\0\r\n", 10), {"ab > c"}},
      {"a no-break space and a tab are blanks", "\xA0" "a\tb\xA0>\tc\xA0\r\n", {"a b > c"}},
      {"a 1 MB line", "big > " + megabyte + "\r\nok > bien\r\n", {"big > " + std::string(249, 'y'), "ok > bien"}},
      {"line feeds alone, no final line end", "a > b\nc > d", {"a > b", "c > d"}},
  });
}

TEST_F(ImportTest, FilesInUtf8OrInWindows1252) {
  const std::string templateUtf8 = "Palabra > Traducci\xC3\xB3n#1, Traducci\xC3\xB3n#2, Traducci\xC3\xB3n#N";
  std::string manyEnye;
  // Two bytes a time, so 300 letters fill 600 bytes. The entry must still hold 251 of them after
  // "w > ", which a limit counted in UTF-8 bytes would not give.
  for (int i = 0; i < 300; ++i) manyEnye += "\xC3\xB1";
  ExpectImports({
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" "Pe\xC3\xB1" "a > rock\r\n\xC2\xBF" "qu\xC3\xA9? > what?\r\n",
       {"Pe\xA4" "a > rock", "\xA8qu\x82? > what?"}},
      {"UTF-8 without one, with line feeds", "Pe\xC3\xB1" "a > rock\n\xE2\x80\x9Cs\xC3\xAD\xE2\x80\x9D > \xC2\xAByes\xC2\xBB\n",
       {"Pe\xA4" "a > rock", "\"s\xA1\" > \xAEyes\xAF"}},
      {"UTF-8 typed below the template as the program left it", ResetFile + "Pe\xC3\xB1" "a > rock\n",
       {"Pe\xA4" "a > rock"}},
      {"the template in UTF-8 is skipped", "\n\n" + templateUtf8 + "\nPe\xC3\xB1" "a > rock\n", {"Pe\xA4" "a > rock"}},
      {"so it is after a byte-order mark", "\xEF\xBB\xBF" + templateUtf8 + "\r\ngato > cat\r\n", {"gato > cat"}},
      {"pure ASCII", "perro > dog\r\n", {"perro > dog"}},
      {"Windows-1252 with accents and Notepad's quotes", "Pe\xF1" "a > ni\xF1o\r\n\x93s\xED\x94 > \xAByes\xBB\r\n",
       {"Pe\xA4" "a > ni\xA4o", "\"s\xA1\" > \xAEyes\xAF"}},
      // Each line by itself: a stray byte costs only its own line.
      {"a file mixing both", "Pe\xC3\xB1" "a > rock\r\nni\xF1o > child\r\nni\xC3\xB1o > ni\xC3\xB1" "a\r\n",
       {"Pe\xA4" "a > rock", "ni\xA4o > child", "ni\xA4o > ni\xA4" "a"}},
      // With its byte-order mark, as some Windows editors save it (the
      // bytes are Python's utf-16-le and utf-16-be codecs').
      {"UTF-16 LE", Utf16("\xFF\xFE\x50\x00\x65\x00\xF1\x00\x61\x00\x20\x00\x3E\x00\x20\x00\x72\x00\x6F\x00\x63\x00\x6B\x00\x0D\x00\x0A\x00\x6E\x00\x69\x00\xF1\x00\x6F\x00\x20\x00\x3E\x00\x20\x00\x63\x00\x68\x00\x69\x00\x6C\x00\x64\x00\x0D\x00\x0A\x00"), {"Pe\xA4" "a > rock", "ni\xA4o > child"}},
      {"UTF-16 BE", Utf16("\xFE\xFF\x00\x50\x00\x65\x00\xF1\x00\x61\x00\x20\x00\x3E\x00\x20\x00\x72\x00\x6F\x00\x63\x00\x6B\x00\x0D\x00\x0A\x00\x6E\x00\x69\x00\xF1\x00\x6F\x00\x20\x00\x3E\x00\x20\x00\x63\x00\x68\x00\x69\x00\x6C\x00\x64\x00\x0D\x00\x0A"), {"Pe\xA4" "a > rock", "ni\xA4o > child"}},
      {"255 characters of UTF-8, not 255 bytes", "w>" + manyEnye + "\n", {"w > " + std::string(251, '\xA4')}},
      {"a UTF-8 text ends at Ctrl-Z too", "Pe\xC3\xB1" "a > rock\n\x1A" "ni\xF1o > child\n", {"Pe\xA4" "a > rock"}},
      // Accents saved apart from their letters.
      {"decomposed, precomposed, composing with nothing",
       "nin\xCC\x83o > child\nni\xC3\xB1o > ni\xC3\xB1o\nx\xCC\x81 > y\n",
       {"ni\xA4o > child", "ni\xA4o > ni\xA4o", "x? > y"}},
      {"Windows-1252 look-alikes never separate", "a\x9B" "b > c\x82" "d\x85\r\n", {"a\xAF" "b > c'd?"}},
  });
}

TEST_F(ImportTest, NoFileCreatesTheTemplateAndLeavesTheVocabularyAlone) {
  // Neither the start nor the end, so that any move of the position shows.
  Seek(VocabFile, 2);
  ImportNewVocabulary();
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), ResetFile);
  // Two empty lines take 4 bytes, the template 50 and its line end 2. In UTF-8 the three accented
  // letters would make it 59.
  EXPECT_EQ(ResetFile.size(), 56u);
  EXPECT_EQ(ReadFileBytes("ZORVA.DAT"), before_);
  EXPECT_EQ(FilePos(VocabFile), 2);
}

TEST_F(ImportTest, FileAsLeftImportsNothingButEndsThePass) {
  WriteFileBytes("ZVNUEVO.TXT", ResetFile);
  Seek(VocabFile, 1);
  ImportNewVocabulary();
  EXPECT_EQ(ReadFileBytes("ZORVA.DAT"), before_);
  // Unlike with a missing file, the pass runs through and leaves the position after the last
  // record, although nothing was appended.
  EXPECT_EQ(FilePos(VocabFile), 3);
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), ResetFile);
}

TEST_F(ImportTest, LinesAreImportedOnce) {
  WriteFileBytes("ZVNUEVO.TXT", "cat > gato\r\n");
  ImportNewVocabulary();
  // Finds just the template that the first call left behind, so no second record appears.
  ImportNewVocabulary();
  EXPECT_EQ(Appended(), RecordBytes("cat > gato", 0));
}

TEST_F(ImportTest, WordsSavedIntoAStandInEditorsCopyComeInFirst) {
  WriteFileBytes("ZVNUEVO.TXT", ResetFile + "cat > gato\r\n");
  // Saved after the editor's command had returned.
  WriteFileBytes("ZVNUEVO.TXT.utf8", "\n\nPalabra > Traducción#1, Traducción#2, Traducción#N\ncat > gato\nniño > child\n");
  ImportNewVocabulary();
  // "cat > gato" stands in both the file and the copy, yet gives one record; the line found just
  // in the copy follows it.
  EXPECT_EQ(Appended(), RecordBytes("cat > gato", 0) + RecordBytes("ni\xA4o > child", 0));
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), ResetFile);
  EXPECT_FALSE(PathExists("ZVNUEVO.TXT.utf8"));

  // An accent the editor saved apart from its letter comes back as one character.
  const size_t size = ReadFileBytes("ZORVA.DAT").size();
  WriteFileBytes("ZVNUEVO.TXT.utf8", "cafe\xCC\x81 > coffee\n");
  ImportNewVocabulary();
  // The letter e followed by the combining accent CC 81 becomes the single byte 0x82, é in code
  // page 850.
  EXPECT_EQ(ReadFileBytes("ZORVA.DAT").substr(size), RecordBytes("caf\x82 > coffee", 0));
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), ResetFile);
  EXPECT_FALSE(PathExists("ZVNUEVO.TXT.utf8"));

  // A file that cannot take them back stops the import before anything is
  // appended, and the words wait in the copy.
  WriteFileBytes("ZVNUEVO.TXT.utf8", "dog > perro\n");
  MakeReadOnly("ZVNUEVO.TXT");
  std::string vocabulary = ReadFileBytes("ZORVA.DAT");
  EXPECT_THROW(ImportNewVocabulary(), RuntimeError);
  EXPECT_EQ(ReadFileBytes("ZORVA.DAT"), vocabulary);
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT.utf8"), "dog > perro\n");
}

TEST_F(ImportTest, FileThatCannotBeReplacedStopsBeforeTheVocabularyIsTouched) {
  // The lambdas capture nothing, so they convert to plain function pointers.
  struct Unreplaceable {
    const char* what;
    void (*prepare)();
  };
  const Unreplaceable cases[] = {
      {"a read-only file",
       [] {
         WriteFileBytes("ZVNUEVO.TXT", "cat > gato\r\n");
         MakeReadOnly("ZVNUEVO.TXT");
       }},
      {"a directory of that name", [] { std::filesystem::create_directory("ZVNUEVO.TXT"); }},
      {"no room for the temporary file",
       [] {
         WriteFileBytes("ZVNUEVO.TXT", "cat > gato\r\n");
         std::filesystem::create_directory("ZVNUEVO.TMP");
         // With a file inside, the directory cannot be removed as an empty one to make way for the
         // temporary file.
         WriteFileBytes("ZVNUEVO.TMP/x", "");
       }},
  };
  for (const Unreplaceable& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;  // the read-only file of the case before goes too
    // In the first case there is no such file; the error code takes that failure, where the other
    // overload would throw.
    std::filesystem::permissions("ZVNUEVO.TXT", std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all("ZVNUEVO.TXT");
    std::filesystem::remove_all("ZVNUEVO.TMP");
    c.prepare();
    std::string oldText = ReadFileBytes("ZVNUEVO.TXT");
    Seek(VocabFile, 2);
    // Caught by hand because the error's code and place are checked as well; a call that returns
    // normally is reported by ADD_FAILURE.
    try {
      ImportNewVocabulary();
      ADD_FAILURE() << "no run-time error";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.Code, 5);
      // The name is matched without its extension, so an error naming either the .TXT or the .TMP
      // file passes.
      EXPECT_NE(e.Place.find("ZVNUEVO"), std::string::npos) << e.Place;
    }
    EXPECT_EQ(ReadFileBytes("ZORVA.DAT"), before_);
    // The failure must come before VocabFile is moved, not merely before something is written to
    // it.
    EXPECT_EQ(FilePos(VocabFile), 2);
    EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), oldText);
  }
}

}  // namespace

/*
 * Checks what opening the vocabulary does to the files in the current directory. A missing
 * ZORVA.DAT is created with its entries, an existing one gets its header rewritten and keeps its
 * entries, one that cannot be written ends the program, and temporaries beside it are renamed,
 * kept aside or removed. The tests lay out files, call OpenVocabulary, then compare bytes on disk
 * or read records through the shared VocabFile. Records are 257 bytes long, record 0 is the
 * header, and an opened file stands at record 1.
 */
#include "store/vocab_file.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/scripted/scripted.h"
#include "support/fixture.h"
#include "support/os_helpers.h"

namespace {

class OpenVocabularyTest : public ZorvaTest {};

TEST_F(OpenVocabularyTest, NewFileHoldsHeaderAndTwentyEntries) {
  OpenVocabulary();
  EXPECT_EQ(FilePos(VocabFile), 1);
  std::string bytes = ReadFileBytes("ZORVA.DAT");
  // The header and 20 entries make 21 records of 257 bytes: 21 * 257 = 5397.
  ASSERT_EQ(bytes.size(), 5397u);
  const char* expected[] = {
      "Black > Negro", "Blue > Azul", "Brown > Marr\xA2n; Casta\xA4o; Caf\x82", "Green > Verde",
      "Grey; Gray > Gris", "Orange > Naranja", "Pink > Rosa; Rosado", "Purple > Violeta; Morado; P\xA3rpura",
      "Red > Rojo", "White > Blanco", "Yellow > Amarillo", "Colombia > Caf\x82, Flores, Mujeres Bonitas",
      "Brazo > Arm", "Cabeza > Head", "Cuello > Neck", "Mano > Hand", "Ombligo > Navel; Umbilicus",
      "Pie > Foot", "Pierna > Leg", "Rodilla > Knee"};
  auto records = ReadVocabulary();
  ASSERT_EQ(records.size(), 21u);
  EXPECT_EQ(records[0].Line, HeaderText().Str());
  EXPECT_EQ(records[0].Hits, 0);
  // Record 0 is the header, so record k is compared with expected[k - 1]; the order of the list is
  // part of the check.
  for (size_t k = 1; k <= 20; ++k) {
    EXPECT_EQ(records[k].Line, expected[k - 1]) << "record " << k;
    EXPECT_EQ(records[k].Hits, 0);
  }
}

TEST_F(OpenVocabularyTest, EmptyFileIsNotSeeded) {
  WriteFileBytes("ZORVA.DAT", "");
  OpenVocabulary();
  EXPECT_EQ(FileSize(VocabFile), 1);
  EXPECT_EQ(ReadFileBytes("ZORVA.DAT").size(), 257u);
  EXPECT_EQ(FilePos(VocabFile), 1);
}

TEST_F(OpenVocabularyTest, HeaderIsRewrittenAndEntriesLeftAlone) {
  // The header starts with a foreign text and a count of 99, so both fields have to change; the
  // counts 7 and 200 have to survive.
  WriteVocabulary({{"something else", 99}, {"a > b", 7}, {"c > d", 200}});
  std::string entriesBefore = ReadFileBytes("ZORVA.DAT").substr(257);
  OpenVocabulary();
  std::string after = ReadFileBytes("ZORVA.DAT");
  auto records = ReadVocabulary();
  EXPECT_EQ(records[0].Line, HeaderText().Str());
  EXPECT_EQ(records[0].Hits, 0);
  // Offset 257 is the first byte after the header. Raw bytes are compared, so a change in the
  // unused part of a record would show too.
  EXPECT_EQ(after.substr(257), entriesBefore);
  EXPECT_EQ(FilePos(VocabFile), 1);
}

// A copy cut short: the bytes after the last whole record are no record, and
// a loop that runs to the end never reaches them.
TEST_F(OpenVocabularyTest, TrailingFragmentIsNoRecordAndReadingItFails) {
  WriteVocabulary({{"h", 0}, {"a > b", 1}});
  WriteFileBytes("ZORVA.DAT", ReadFileBytes("ZORVA.DAT") + std::string(100, 'x'));
  OpenVocabulary();
  // The file has 2 * 257 + 100 = 614 bytes, and the size counts whole records only, hence 2.
  EXPECT_EQ(FileSize(VocabFile), 2);
  VocabRecord r;
  // Opening left the position at 1, so this reads the one entry and moves on to 2, which equals
  // the size and therefore is the end.
  Read(VocabFile, &r);
  EXPECT_EQ(r.Line.Str(), "a > b");
  EXPECT_TRUE(Eof(VocabFile));
  try {
    // Only 100 of the 257 bytes of a record are there, so the read ends in an error and not in a
    // half-filled record.
    Read(VocabFile, &r);
    FAIL() << "reading the fragment must fail";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Code, dos_error::ShortRead);
  }
}

TEST_F(OpenVocabularyTest, RefusalWhenTheFileCannotBeWritten) {
  // The read-only attribute refuses root as it refuses anyone.
  WriteVocabulary({{"h", 0}, {"a > b", 1}});
  MakeReadOnly("ZORVA.DAT");
  std::string before = ReadFileBytes("ZORVA.DAT");
  auto names = [] {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(".")) out.push_back(e.path().filename().string());
    // The order of a directory listing is unspecified; sorted lists can be compared.
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> namesBefore = names();
  // Input for the refusal to consume: a move, a press and a release. ArrivalsLeft() being 0 below
  // shows that all three were taken before the program ended.
  scripted::Mouse(mouse::PointerMoved, 5, 5);
  scripted::Mouse(mouse::ButtonPressed, 5, 5);
  scripted::Mouse(mouse::ButtonReleased, 5, 5);
  try {
    OpenVocabulary();
    FAIL() << "must end the program";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.Code, 0);
  }
  EXPECT_EQ(scripted::ArrivalsLeft(), 0u);
  EXPECT_EQ(ReadFileBytes("ZORVA.DAT"), before);
  // Equal listings show that the refused opening left no temporary or leftover behind.
  EXPECT_EQ(names(), namesBefore);
}

}  // namespace

namespace {

// What a stop can leave beside the files: the only copy of a vocabulary
// under ZORVA.TMP (from an older copy of the program, or a removal stopped
// between its delete and its rename), or a temporary that differs from its
// file. None of them is deleted; one that holds what the program itself
// would write there goes.
TEST(LeftoverTemporaries, NothingThatMayBeTheOnlyCopyIsDeleted) {
  auto records = [](int n) {
    std::string bytes = RecordBytes(HeaderText().Str(), 0);
    // k % 14 gives the entries differing counts, 0 to 13, so the records do not all look alike.
    for (int k = 0; k < n; ++k) bytes += RecordBytes("word " + std::to_string(k) + " > palabra", k % 14);
    return bytes;
  };
  const std::string vocabulary = records(300), header = records(0);
  struct Case {
    const char* what;
    std::map<std::string, std::string> before;
    std::map<std::string, std::string> after;  // "" for a file that is gone; ZORVA.DAT's header aside
  };
  // A ZORVA.TMP alone takes the place of ZORVA.DAT only if it consists of whole records: 257 * 5 +
  // 3 = 1288 bytes end three bytes into the sixth record, so that one is set aside. Next to its
  // file, a temporary goes when the bytes are equal and gets the ending .leftover when they
  // differ.
  const Case cases[] = {
      {"ZORVA.TMP alone becomes ZORVA.DAT", {{"ZORVA.TMP", vocabulary}}, {{"ZORVA.DAT", vocabulary}, {"ZORVA.TMP", ""}}},
      {"ZORVA.TMP of the header alone too", {{"ZORVA.TMP", header}}, {{"ZORVA.DAT", header}, {"ZORVA.TMP", ""}}},
      {"ZORVA.TMP cut inside a record is kept aside",
       {{"ZORVA.TMP", vocabulary.substr(0, 257 * 5 + 3)}},
       {{"ZORVA.TMP", ""}, {"ZORVA.TMP.leftover", vocabulary.substr(0, 257 * 5 + 3)}}},
      {"ZORVA.TMP beside another ZORVA.DAT is kept aside",
       {{"ZORVA.DAT", header}, {"ZORVA.TMP", vocabulary}},
       {{"ZORVA.DAT", header}, {"ZORVA.TMP", ""}, {"ZORVA.TMP.leftover", vocabulary}}},
      {"ZORVA.TMP equal to ZORVA.DAT goes",
       {{"ZORVA.DAT", vocabulary}, {"ZORVA.TMP", vocabulary}},
       {{"ZORVA.DAT", vocabulary}, {"ZORVA.TMP", ""}, {"ZORVA.TMP.leftover", ""}}},
      {"a removal's temporary that differs is kept aside",
       {{"ZORVA.DAT", vocabulary}, {"ZORVA.PUR", header}},
       {{"ZORVA.PUR", ""}, {"ZORVA.PUR.leftover", header}}},
      {"an earlier leftover stays beside a new one",
       {{"ZORVA.DAT", vocabulary}, {"ZORVA.ORD", header}, {"ZORVA.ORD.leftover", "older"}},
       {{"ZORVA.ORD", ""}, {"ZORVA.ORD.leftover", "older"}}},
      {"ZVNUEVO.TMP that differs is kept aside",
       {{"ZVNUEVO.TXT", "\r\n"}, {"ZVNUEVO.TMP", "a > b\r\n"}},
       {{"ZVNUEVO.TMP", ""}, {"ZVNUEVO.TXT", "\r\n"}, {"ZVNUEVO.TMP.leftover", "a > b\r\n"}}},
      {"ZVCOPIA.TMP equal to ZVCOPIA.TXT goes",
       {{"ZVCOPIA.TXT", "x\r\n"}, {"ZVCOPIA.TMP", "x\r\n"}},
       {{"ZVCOPIA.TMP", ""}, {"ZVCOPIA.TMP.leftover", ""}}},
      {"an empty temporary goes", {{"ZVLISTA.TMP", ""}}, {{"ZVLISTA.TMP", ""}, {"ZVLISTA.TMP.leftover", ""}}},
      {"a seeding's first records go", {{"ZORVA.NEW", header}}, {{"ZORVA.NEW", ""}, {"ZORVA.NEW.leftover", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The process number keeps test processes that run at once out of each other's folder;
    // remove_all clears what an earlier process of the same number left.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("zorva-leftover-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    // The cases use bare file names, so each runs inside its own folder, and the old one is
    // restored before that folder is removed.
    const std::string back = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
    for (const auto& [name, bytes] : c.before) WriteFileBytes(name, bytes);
    OpenVocabulary();
    // VocabFile is shared by all cases and has to be closed before the next one opens it again.
    Close(VocabFile);
    for (const auto& [name, bytes] : c.after) {
      if (bytes.empty()) {
        EXPECT_FALSE(PathExists(name)) << name;
      } else {
        ASSERT_TRUE(PathExists(name)) << name;
        // Comparing inside EXPECT_TRUE keeps the contents out of a failure message; the long
        // vocabulary has 301 records.
        EXPECT_TRUE(ReadFileBytes(name) == bytes) << name;
      }
    }
    std::filesystem::current_path(back);
    std::filesystem::remove_all(dir);
  }
}

}  // namespace

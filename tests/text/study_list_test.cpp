/*
 * Checks the list of words still to be learned, from vocabulary records to the finished file and
 * its display in Notepad. A test writes a vocabulary of text and counter pairs, opens it, and
 * calls WriteStudyList, which reads the open VocabFile. The tests then look at the list, at the
 * fake Notepad's record, and at traces that must not remain, such as a moved file position or a
 * temporary file.
 */
#include "text/study_list.h"

#include <filesystem>
#include <string>

#include "external/fake_programs.h"
#include "platform/files.h"
#include "platform/scripted/scripted.h"
#include "store/vocab_file.h"

namespace {

// The header of the list on Monday 5 January 2004, line by line.
const std::string ListHeader =
    "\r\n"
    "====================================\r\n"
    "             Zorva 1.03\r\n"
    "LISTADO DEL VOCABULARIO POR APRENDER\r\n"
    "         Lun  Ene 05, 2004\r\n"
    "====================================\r\n"
    "\r\n"
    "\r\n";

class StudyListTest : public FakeProgramsTest {
 protected:
  void SetUp() override {
    FakeProgramsTest::SetUp();
    // Set after the base class setup so that the day in ListHeader is the one in force.
    scripted::SetToday({2004, 1, 5, 1});
    // Notepad keeps a copy of what it was shown.
    ShowingTool("bin/NOTEPAD.EXE");
  }
};

TEST_F(StudyListTest, ListsEntriesStillToLearnInRecordOrderAndOpensNotepad) {
  // The first record is a header and stays out of the list. Counters 0, 13 and 7 are listed while
  // 14, 15 and 200 are not, so 14 is the first value that counts as learned. 200 would be negative
  // in a signed byte and wrongly pass as below 14.
  WriteVocabulary({{"header", 0},
                   {"Caf\x82 > coffee", 0},
                   {"Gone > Ido", 14},
                   {"Ni\xA4o > child", 13},
                   {"Deleted > Borrado", 15},
                   {"Box \xC9\xCD\xBB > caja", 7},
                   {"Big > Grande", 200}});
  OpenVocabulary();
  // A position away from the start, so that the check after the call can tell whether it was put
  // back.
  Seek(VocabFile, 3);
  std::string vocabulary = ReadFileBytes("ZORVA.DAT");

  WriteStudyList();

  const std::string expected = ListHeader +
                               "Caf\xE9 > coffee\r\n"
                               "Ni\xF1o > child\r\n"
                               "Box ??? > caja\r\n";  // box drawing, which Windows-1252 lacks
  // Accents change code page on the way: é is 0x82 in the record and 0xE9 in the list.
  EXPECT_EQ(ReadFileBytes("ZVLISTA.TXT"), expected);
  EXPECT_EQ(Calls(), "NOTEPAD.EXE [ZVLISTA.TXT]\n");
  EXPECT_EQ(ReadFileBytes("shown.txt"), expected);  // complete before Notepad starts
  EXPECT_EQ(FilePos(VocabFile), 3);
  EXPECT_EQ(ReadFileBytes("ZORVA.DAT"), vocabulary);
  EXPECT_FALSE(PathExists("ZVLISTA.TMP"));
}

TEST_F(StudyListTest, AllLearnedGivesTheHeaderAlone) {
  WriteVocabulary({{"header", 0}, {"a > b", 14}, {"c > d", 15}});
  OpenVocabulary();
  Seek(VocabFile, 3);
  WriteFileBytes("ZVLISTA.TXT", "an older, longer list that must go entirely\r\n");
  WriteStudyList();
  // With no entry to list, the file is still rewritten and nothing of the old text remains.
  EXPECT_EQ(ReadFileBytes("ZVLISTA.TXT"), ListHeader);
  EXPECT_EQ(FilePos(VocabFile), 3);
}

// A list kept elsewhere through a link: the file the link names is replaced
// and the link stays.
TEST_F(StudyListTest, ListReplacesTheFileALinkNames) {
  WriteVocabulary({{"header", 0}, {"a > b", 0}});
  OpenVocabulary();
  ASSERT_TRUE(std::filesystem::create_directory("elsewhere"));
  WriteFileBytes("elsewhere/list.txt", "an old list");
  // The target is relative to the directory that holds the link.
  std::filesystem::create_symlink("elsewhere/list.txt", "ZVLISTA.TXT");
  WriteStudyList();
  EXPECT_EQ(ReadFileBytes("elsewhere/list.txt"), ListHeader + "a > b\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink("ZVLISTA.TXT"));
  // The temporary file must be gone both beside the target and beside the link.
  EXPECT_FALSE(PathExists("elsewhere/ZVLISTA.TMP"));
  EXPECT_FALSE(PathExists("ZVLISTA.TMP"));
}

TEST_F(StudyListTest, ListThatCannotBeReplacedIsARunTimeError) {
  WriteVocabulary({{"header", 0}, {"a > b", 0}});
  OpenVocabulary();
  for (bool directory : {true, false}) {
    SCOPED_TRACE(directory ? "a directory of that name" : "a read-only file");
    // In the first round the name does not exist yet; passing ec keeps permissions from throwing
    // for that. The write permission is given back because a read-only file may refuse to be
    // removed.
    std::error_code ec;  // the read-only file of the case before goes too
    std::filesystem::permissions("ZVLISTA.TXT", std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all("ZVLISTA.TXT");
    if (directory) {
      ASSERT_TRUE(std::filesystem::create_directory("ZVLISTA.TXT"));
    } else {
      WriteFileBytes("ZVLISTA.TXT", "old");
      MakeReadOnly("ZVLISTA.TXT");
    }
    Seek(VocabFile, 1);
    try {
      WriteStudyList();
      ADD_FAILURE() << "no run-time error";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.Code, 5);
    }
    // After a failure Notepad must not open, as it would show an outdated list or none.
    EXPECT_EQ(Calls(), "");
    EXPECT_FALSE(PathExists("ZVLISTA.TMP"));
    if (!directory) {
      // The old list survives a failed replacement whole.
      EXPECT_EQ(ReadFileBytes("ZVLISTA.TXT"), "old");
    }
  }
}

}  // namespace

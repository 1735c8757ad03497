/*
 * Pins down the exact bytes of the study log: how a time and an entry are rendered, which outcomes
 * of grading add a line, and what the start and end of a session write. The two format tests call
 * the renderers directly, while the others drive GradeAnswer or the session calls and compare the
 * whole file, so a stray or missing byte shows. They rely on a fixed scripted clock, and on the
 * global VocabFile being open and placed on a record before an answer is graded.
 */
#include "drill/study_log.h"

#include <filesystem>
#include <string>
#include <vector>

#include "drill/grade.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/scripted/scripted.h"
#include "store/vocab_file.h"
#include "support/fixture.h"
#include "text/learned_copy.h"

namespace {

const std::string Header(StudyLogHeader);

TEST(StudyLogFormat, TimeWithItsOffset) {
  struct Case {
    clock_service::LocalTime Time;
    const char* Text;
  };
  // The last number is the offset from UTC in minutes, and its sign must be taken before it is
  // split into hours and minutes: -570 is 9 * 60 + 30 behind, so "-09:30". Second 60 is printed as
  // it is, not carried into the next minute.
  const Case cases[] = {
      {{2027, 1, 5, 10, 15, 2, 60}, "2027-01-05T10:15:02+01:00"},
      {{2026, 7, 1, 0, 0, 0, 120}, "2026-07-01T00:00:00+02:00"},
      {{2027, 12, 31, 23, 59, 60, 0}, "2027-12-31T23:59:60+00:00"},
      {{2027, 3, 9, 8, 5, 7, -300}, "2027-03-09T08:05:07-05:00"},
      {{2027, 3, 9, 8, 5, 7, 330}, "2027-03-09T08:05:07+05:30"},
      {{2027, 3, 9, 8, 5, 7, -570}, "2027-03-09T08:05:07-09:30"},
  };
  for (const Case& c : cases) EXPECT_EQ(StudyLogTime(c.Time), c.Text);
}

TEST(StudyLogFormat, EntryAsTheScreenShowsItInUtf8) {
  struct Case {
    const char* Name;
    std::string Line;  // code page 850
    const char* Utf8;
  };
  // The text after the change must stay a single tab-separated line, which is why tabs and line
  // breaks inside an entry become blanks. The last case gives its length, 8, because a plain
  // literal would end at the byte 0.
  const Case cases[] = {
      {"accents", "Brown > Marr\xA2n; Casta\xA4o; Caf\x82", "Brown > Marr\xC3\xB3n; Casta\xC3\xB1o; Caf\xC3\xA9"},
      {"tab and line breaks as blanks", "a\tb\rc\nd > e", "a b c d > e"},
      {"a DOS glyph of the control range", std::string("x\x01y > z"), "x\xE2\x98\xBAy > z"},
      {"byte 0 and the soft hyphen", std::string("x\0y\xF0 > z", 8), "x y- > z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(StudyLogEntry(ShortText(c.Line)), c.Utf8);
  }
}

class StudyLogTest : public ZorvaTest {
 protected:
  // With the clock fixed, expected lines can be written out in full; a test that needs a later
  // time sets it again.
  void SetUp() override {
    ZorvaTest::SetUp();
    scripted::SetNow({2027, 1, 5, 10, 15, 2, 60});
  }
  // ZORVA.DAT with `line` as record 2 of three, the position just past it,
  // as the study loop leaves it.
  VocabRecord Load(const std::string& line, int hits) {
    WriteVocabulary({{"cabecera", 0}, {"Before > Antes", 5}, {line, hits}, {"After > Despues", 7}});
    Assign(VocabFile, file_names::Vocabulary, sizeof(VocabRecord));
    // EXPECT and not ASSERT, since ASSERT returns without a value and this method returns a
    // record.
    EXPECT_EQ(TryReset(VocabFile), 0);
    Seek(VocabFile, 3);
    VocabRecord r;
    ReadRecordsAt(VocabFile, 2, &r, 1);
    return r;
  }
  // VocabFile is global and Load leaves it open, so it is closed here before the base fixture
  // cleans up.
  void TearDown() override {
    if (IsOpen(VocabFile)) Close(VocabFile);
    ZorvaTest::TearDown();
  }
};

// Every way grading closes an entry has its line; answers that leave the
// question open have none.
TEST_F(StudyLogTest, GradingWritesOneLinePerClosedEntry) {
  struct Case {
    const char* Name;
    int Hits;
    std::vector<const char*> Answers;  // "\x09" stands for F9
    const char* Line;                  // what the log gains
  };
  // The last two columns are the hits after the answer and the answers given. From 4 hits, "rosa"
  // leaves the question open and "ROJO" closes it: 5 and 2. A failure takes one hit off but stops
  // at 0, and F9 is not counted as an answer.
  const Case cases[] = {
      {"right at the first try", 4, {"rojo"}, "bien\tRed > Rojo\t5\t1"},
      {"right after a wrong answer", 4, {"rosa", "ROJO"}, "bien\tRed > Rojo\t5\t2"},
      {"right after two wrong answers", 4, {"rosa", "verde", "rojo"}, "bien\tRed > Rojo\t5\t3"},
      {"failed by three wrong answers", 4, {"rosa", "verde", "azul"}, "mal\tRed > Rojo\t3\t3"},
      {"failed by an empty answer", 4, {""}, "mal\tRed > Rojo\t3\t1"},
      {"failed by an empty answer after a wrong one", 0, {"rosa", ""}, "mal\tRed > Rojo\t0\t2"},
      {"deleted at once", 6, {"\x09"}, "borrada\tRed > Rojo\t14\t0"},
      {"deleted after a wrong answer", 6, {"rosa", "\x09"}, "borrada\tRed > Rojo\t14\t1"},
      {"the learned step", 13, {"rojo"}, "bien\tRed > Rojo\t14\t1"},
      // Left at 15 by a failure after a deletion that an empty item made 16.
      {"right at 15, not a deletion", 15, {"rojo"}, "bien\tRed > Rojo\t16\t1"},
      {"failed at 15, not a deletion", 15, {""}, "mal\tRed > Rojo\t14\t1"},
      {"one wrong answer closes nothing", 4, {"rosa"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Load assigns and opens the file anew for every case, so the one left by the case before is
    // closed first.
    if (IsOpen(VocabFile)) Close(VocabFile);
    WriteStudyLogHeader();
    EnsureLearnedCopyFile();
    VocabRecord record = Load("Red > Rojo", c.Hits);
    // Declared outside the answer loop because GradeAnswer keeps its count here between the
    // answers to one question.
    uint8_t attempts = 0;
    for (const char* a : c.Answers) {
      // The caller sets the hits of a deleted entry before grading. The typed text is empty, as in
      // a failure, so the final argument is what marks a deletion.
      if (std::string(a) == "\x09") {
        record.Hits = DeletedHits;
        GradeAnswer(ShortText(), record, ShortText("Red > Rojo"), attempts, true);
      } else {
        GradeAnswer(ShortText(a), record, ShortText("Red > Rojo"), attempts);
      }
    }
    const std::string expected = c.Line ? Header + "2027-01-05T10:15:02+01:00\t" + c.Line + "\n" : Header;
    EXPECT_EQ(ReadFileBytes(file_names::StudyLog), expected);
  }
}

// Asked the other way, the log still names the entry as it is stored.
TEST_F(StudyLogTest, TheEntryIsLoggedWordFirst) {
  WriteStudyLogHeader();
  VocabRecord record = Load("Caf\x82 > Coffee", 3);
  uint8_t attempts = 0;
  // The answer ends in the capital accented letter of code page 850 and still counts as right. The
  // question's order goes in as the third argument, yet the line follows the record.
  GradeAnswer(ShortText("caf\x90"), record, ShortText("Coffee > Caf\x82"), attempts);
  EXPECT_EQ(ReadFileBytes(file_names::StudyLog),
            Header + "2027-01-05T10:15:02+01:00\tbien\tCaf\xC3\xA9 > Coffee\t4\t1\n");
}

TEST_F(StudyLogTest, ATornLastLineIsCutBackAtTheNextAppend) {
  struct Case {
    const char* Name;
    std::string Before;
    std::string Kept;
  };
  const std::string whole = "2027-01-04T09:00:00+01:00\tinicio\t\t3\t0\n";
  // A line counts as whole only once its line feed is there, so everything after the last one
  // goes. The 10000 bytes make the search for that line feed reach back past a single block.
  const Case cases[] = {
      {"a line cut short", Header + whole + "2027-01-04T09:00:05+01:00\tbi", Header + whole},
      {"a torn first line after the header", Header + "2027-01-0", Header},
      {"whole lines stay", Header + whole, Header + whole},
      {"a torn line longer than a block", Header + whole + std::string(10000, 'x'), Header + whole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (IsOpen(VocabFile)) Close(VocabFile);
    WriteFileBytes(file_names::StudyLog, c.Before);
    VocabRecord record = Load("Red > Rojo", 4);
    uint8_t attempts = 0;
    GradeAnswer(ShortText("rojo"), record, ShortText("Red > Rojo"), attempts);
    EXPECT_EQ(ReadFileBytes(file_names::StudyLog), c.Kept + "2027-01-05T10:15:02+01:00\tbien\tRed > Rojo\t5\t1\n");
  }
}

// A log gone during the run stops grading before the record changes, as a
// missing ZVCOPIA.TXT does; a directory in its place stops the start.
TEST_F(StudyLogTest, ALogThatCannotBeWrittenIsARunTimeError) {
  // Load writes the vocabulary but no log, and grading does not create one: the error is 2, file
  // not found.
  VocabRecord record = Load("Red > Rojo", 4);
  const std::string before = ReadFileBytes(file_names::Vocabulary);
  uint8_t attempts = 0;
  try {
    GradeAnswer(ShortText("rojo"), record, ShortText("Red > Rojo"), attempts);
    FAIL() << "graded without a log";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Code, 2);
  }
  // The whole file is compared, so a change to any record would show, not just to the one graded.
  EXPECT_EQ(ReadFileBytes(file_names::Vocabulary), before);

  std::filesystem::create_directory(file_names::StudyLog);
  try {
    BeginStudySession();
    FAIL() << "a session began without a log";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Code, 5);
  }
}

// The start line carries two counts. Of the four entries, the one at LearnedHits is left out,
// giving 3; the 2 comes from the entries below the heading of the learned copy, not from the
// vocabulary, which holds just one learned entry.
TEST_F(StudyLogTest, SessionStartAndEnd) {
  WriteVocabulary({{"cabecera", 0}, {"a > b", 0}, {"c > d", 13}, {"e > f", 5}, {"g > h", LearnedHits}});
  OpenVocabulary();
  // Two entries learned so far, as --stats counts them.
  WriteFileBytes(file_names::LearnedCopy,
                 "\r\n==\r\n  Zorva\r\nCOPIA\r\n    Desde : Lun  Ene 05, 2004\r\n==\r\n\r\n\r\nx > y\r\nz > w\r\n");
  EndStudySession();
  EXPECT_FALSE(PathExists(file_names::StudyLog)) << "an end without a start";
  BeginStudySession();
  // Moved on so that the end line shows it takes its own time and does not repeat that of the
  // start.
  scripted::SetNow({2027, 1, 5, 11, 0, 0, 60});
  EndStudySession();
  EndStudySession();  // once per session
  EXPECT_EQ(ReadFileBytes(file_names::StudyLog),
            Header + "2027-01-05T10:15:02+01:00\tinicio\t\t3\t2\n2027-01-05T11:00:00+01:00\tfin\t\t\t\n");
  // The next session appends to what is there.
  BeginStudySession();
  // The header is not written a second time, and the clock still stands at 11:00 for the new start
  // line.
  EXPECT_EQ(ReadFileBytes(file_names::StudyLog),
            Header + "2027-01-05T10:15:02+01:00\tinicio\t\t3\t2\n2027-01-05T11:00:00+01:00\tfin\t\t\t\n" +
                "2027-01-05T11:00:00+01:00\tinicio\t\t3\t2\n");
}

}  // namespace

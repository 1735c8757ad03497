/*
 * Checks the grading of one answer against a vocabulary file, a record in memory, a try counter
 * and the scripted screen. Load writes the file and leaves its position just past the entry, Grade
 * calls GradeAnswer with the mouse pointer shown, and the tests then compare counters, bytes on
 * disk and the two logs. MatchAnswer is also tried on its own, on text already in capitals. The
 * last group starts from an existing copy file and covers the step from 13 to 14 hits, where the
 * stored line is appended to it.
 */
#include "drill/grade.h"

#include <string>
#include <vector>

#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/mouse.h"
#include "platform/scripted/scripted.h"
#include "support/fixture.h"
#include "text/learned_copy.h"

namespace {

constexpr int Cyan = 3, LightGreen = 10, LightRed = 12, Blue = 1;
// Both logs are written at their last row and scroll at the line end, so the
// newest line ends one row above the bottom of its window.
constexpr int FeedbackRow = 9;  // of rows 5..10
constexpr int WrongRow = 16;    // of rows 14..17

class GradeTest : public ZorvaTest {
 protected:
  void SetUp() override {
    ZorvaTest::SetUp();
    WriteStudyLogHeader();
  }
  // ZORVA.DAT with the entry as record 2 between two others; the position is
  // left just past it, as the study loop leaves it.
  VocabRecord Load(const std::string& line, int hits, int storedHits = -1) {
    // A storedHits of 0 or more puts a different count in the file than in the returned record, so
    // that a write-back can be seen. By default both get hits.
    WriteVocabulary({{"cabecera", 0}, {"Before > Antes", 5}, {line, storedHits < 0 ? hits : storedHits},
                     {"After > Despues", 7}});
    Assign(VocabFile, file_names::Vocabulary, sizeof(VocabRecord));
    EXPECT_EQ(TryReset(VocabFile), 0);
    // Record 2 is read and the position moves on to 3; grading has to step back by one to
    // overwrite the entry.
    Seek(VocabFile, 2);
    VocabRecord r;
    Read(VocabFile, &r);
    r.Hits = static_cast<uint8_t>(hits);
    return r;
  }

  // Grades with the pointer shown, as during the drill, and checks that no
  // cell was drawn under it.
  void Grade(const ShortText& answer, VocabRecord& record, const ShortText& question, uint8_t& attempts) {
    mouse::Show();
    ASSERT_TRUE(scripted::PointerVisible());
    // An unchanged count shows that grading hid the pointer before it drew, and the last check
    // that it showed it again.
    uint64_t before = scripted::WritesWhilePointerShown();
    GradeAnswer(answer, record, question, attempts);
    EXPECT_EQ(scripted::WritesWhilePointerShown(), before);
    EXPECT_TRUE(scripted::PointerVisible());
  }

  static bool RowBlank(int row) { return scripted::RowText(row) == std::string(80, ' '); }

  // `text` at column 2 of `row` in `fg` on blue, with nothing after it.
  static void ExpectLine(int row, const std::string& text, int fg) {
    // Red > Rojo has 10 characters: columns 2 to 11 hold it and the 68 from 12 to 79 must be
    // blank. The text may not exceed 78 characters.
    EXPECT_EQ(scripted::RowText(row, 2, 1 + static_cast<int>(text.size())), text) << "row " << row;
    EXPECT_EQ(scripted::RowText(row, 2 + static_cast<int>(text.size()), 79),
              std::string(78 - text.size(), ' '));
    for (int c = 2; c < 2 + static_cast<int>(text.size()); ++c) {
      EXPECT_EQ(scripted::Fg(c, row), fg) << "column " << c << " row " << row;
      EXPECT_EQ(scripted::Bg(c, row), Blue) << "column " << c << " row " << row;
    }
  }

  static int StoredHits(size_t record) { return ReadVocabulary()[record].Hits; }
};

// --- The table of effects --------------------------------------------------

TEST_F(GradeTest, TableOfEffects) {
  // AttemptsAfter tells how the entry stands: 0 closed as right, 1 or 2 still open, 3 closed as
  // failed. An empty wrong answer goes straight to 3 and is not put in the log of wrong answers.
  struct Case {
    const char* Name;
    int HitsBefore;
    int AttemptsBefore;
    const char* Answer;
    int AttemptsAfter;
    int HitsAfter;
    bool WrongLogged;
    int FeedbackColor;  // 0: the entry line is not shown
    bool Written;
  };
  // Starting at 4 hits, right gives 5 and failed gives 3; at 0 a failure stays at 0 and is written
  // all the same.
  const Case cases[] = {
      {"right at first try", 4, 0, "rojo", 0, 5, false, LightGreen, true},
      {"right after one wrong", 4, 1, "ROJO", 0, 5, false, LightGreen, true},
      {"right after two wrong", 4, 2, "Rojo", 0, 5, false, LightGreen, true},
      {"first wrong", 4, 0, "rosa", 1, 4, true, 0, false},
      {"second wrong", 4, 1, "rosa", 2, 4, true, 0, false},
      {"third wrong", 4, 2, "rosa", 3, 3, true, LightRed, true},
      {"empty at first try", 4, 0, "", 3, 3, false, LightRed, true},
      {"empty after one wrong", 4, 1, "", 3, 3, false, LightRed, true},
      {"empty after two wrong", 4, 2, "", 3, 3, false, LightRed, true},
      {"third wrong at zero", 0, 2, "rosa", 3, 0, true, LightRed, true},
      {"empty at zero", 0, 0, "", 3, 0, false, LightRed, true},
  };
  const std::string line = "Red > Rojo";
  const int stale = 99;  // what the file holds, so that any write-back shows
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    scripted::Reset();
    if (IsOpen(VocabFile)) Close(VocabFile);
    VocabRecord record = Load(line, c.HitsBefore, stale);
    std::string before = ReadFileBytes("ZORVA.DAT");
    uint8_t attempts = static_cast<uint8_t>(c.AttemptsBefore);

    Grade(c.Answer, record, ShortText(line), attempts);

    EXPECT_EQ(attempts, c.AttemptsAfter);
    EXPECT_EQ(record.Hits, c.HitsAfter);
    // The position ends at 3 whether or not the record was written, so the next read gets the
    // entry that follows.
    EXPECT_EQ(FilePos(VocabFile), 3);
    std::string after = ReadFileBytes("ZORVA.DAT");
    ASSERT_EQ(after.size(), before.size());
    if (c.Written) {
      // Records are 257 bytes long, so record 2 starts at 2 * 257 = 514 and record 3 at 771. The
      // bytes before and after must not change.
      EXPECT_EQ(after.substr(514, 257), RecordBytes(line, c.HitsAfter));
    } else {
      EXPECT_EQ(after, before);
    }
    EXPECT_EQ(after.substr(0, 514), before.substr(0, 514));
    EXPECT_EQ(after.substr(771), before.substr(771));

    if (c.WrongLogged)
      ExpectLine(WrongRow, c.Answer, Cyan);
    else
      EXPECT_TRUE(RowBlank(WrongRow));
    if (c.FeedbackColor != 0)
      ExpectLine(FeedbackRow, line, c.FeedbackColor);
    else
      EXPECT_TRUE(RowBlank(FeedbackRow));
    // Nothing is drawn outside the two logs.
    for (int row : {1, 4, 11, 12, 13, 18, 25}) EXPECT_TRUE(RowBlank(row)) << "row " << row;
  }
  EXPECT_FALSE(PathExists("ZVCOPIA.TXT"));
}

// The answers marron and Cafe lack the accents and are wrong. The log keeps leading blanks and
// letter case. Each new line pushes the earlier ones up a row, and the third closes the entry,
// taking it from 2 hits to 1.
TEST_F(GradeTest, WrongAnswersAreLoggedAsTypedAndScrollUp) {
  VocabRecord record = Load("Brown > Marr\xA2n; Casta\xA4o; Caf\x82", 2);
  ShortText question = record.Line;
  uint8_t attempts = 0;
  Grade("marron", record, question, attempts);
  Grade("  Cafe", record, question, attempts);
  EXPECT_EQ(attempts, 2);
  ExpectLine(WrongRow - 1, "marron", Cyan);
  ExpectLine(WrongRow, "  Cafe", Cyan);
  Grade("castano", record, question, attempts);
  EXPECT_EQ(attempts, 3);
  ExpectLine(WrongRow - 2, "marron", Cyan);
  ExpectLine(WrongRow - 1, "  Cafe", Cyan);
  ExpectLine(WrongRow, "castano", Cyan);
  ExpectLine(FeedbackRow, question.Str(), LightRed);
  EXPECT_EQ(StoredHits(2), 1);
}

TEST_F(GradeTest, FeedbackLinesStayVisibleAboveTheNewest) {
  VocabRecord first = Load("Red > Rojo", 2);
  uint8_t attempts = 0;
  Grade("rojo", first, "Red > Rojo", attempts);
  Seek(VocabFile, 3);
  VocabRecord second;
  Read(VocabFile, &second);
  attempts = 0;
  Grade("", second, "After > Despues", attempts);
  ExpectLine(FeedbackRow - 1, "Red > Rojo", LightGreen);
  ExpectLine(FeedbackRow, "After > Despues", LightRed);
  auto records = ReadVocabulary();
  EXPECT_EQ(records[2].Hits, 3);
  EXPECT_EQ(records[3].Hits, 6);
  EXPECT_EQ(records[1].Hits, 5);
}

// --- What counts as the right answer ---------------------------------------

TEST_F(GradeTest, AcceptedAnswers) {
  struct Case {
    const char* Question;  // code page 850 written in UTF-8
    const char* Answer;
    bool Accepted;
  };
  // The answer must equal one whole item, taken without its outer blanks. Red > Rojo; has nothing
  // behind its last separator, which makes an empty item, so an empty answer is right there. A > b
  // > c is split at its first arrow, which leaves b > c as the item.
  const Case cases[] = {
      // Letter case, accented capitals included.
      {"Brown > Marrón; Castaño; Café", "castaño", true},
      {"Brown > Marrón; Castaño; Café", "CASTAÑO", true},
      {"Brown > Marrón; Castaño; Café", "MARRÓN", true},
      {"Brown > Marrón; Castaño; Café", "cAFÉ", true},
      {"Tree > ÁRBOL", "árbol", true},
      // Accents matter.
      {"Brown > Marrón; Castaño; Café", "Cafe", false},
      {"Brown > Marrón; Castaño; Café", "castano", false},
      {"Tree > árbol", "arbol", false},
      // One item is enough; two together are no item.
      {"Brown > Marrón; Castaño; Café", "Marrón", true},
      {"Brown > Marrón; Castaño; Café", "Marrón; Castaño", false},
      {"Brown > Marrón; Castaño; Café", "Marrón Castaño", false},
      // Blanks around items do not count; typed blanks do.
      {"Pink >   Rosa  ;   Rosado   ", "rosado", true},
      {"Pink >   Rosa  ;   Rosado   ", "rosa", true},
      {"Pink > Rosa; Rosado", " rosa", false},
      {"Pink > Rosa; Rosado", "rosa ", false},
      {"Colombia > Café, Flores, Mujeres Bonitas", "mujeres bonitas", true},
      {"Colombia > Café, Flores, Mujeres Bonitas", "mujeres  bonitas", false},
      {"Colombia > Café, Flores, Mujeres Bonitas", "mujeresbonitas", false},
      // "," "." ";" all separate items.
      {"Colombia > Café, Flores, Mujeres Bonitas", "flores", true},
      {"Word > uno. dos; tres, cuatro", "dos", true},
      {"Word > uno. dos; tres, cuatro", "cuatro", true},
      {"Mister > Sr. Señor", "sr", true},
      {"Mister > Sr. Señor", "sr.", false},
      {"Mister > Sr. Señor", "señor", true},
      // Only the side after the first ">" is graded.
      {"Red > Rojo", "red", false},
      {"Red > Rojo", "red > rojo", false},
      {"A > b > c", "b > c", true},
      // The reverse direction expects the word side.
      {"Gris > Grey; Gray", "grey", true},
      {"Gris > Grey; Gray", "GRAY", true},
      {"Gris > Grey; Gray", "gris", false},
      // The empty answer is right only where an empty item stands.
      {"Red > Rojo", "", false},
      {"Red > Rojo;  ; Colorado", "", true},
      {"Red > Rojo;;Colorado", "", true},
      {"Red > Rojo;", "", true},
      {"Red > ", "", true},
      {"Red > Rojo, ", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Question) + " / [" + c.Answer + "]");
    scripted::Reset();
    if (IsOpen(VocabFile)) Close(VocabFile);
    ShortText question = Cp850(c.Question);
    VocabRecord record = Load(question.Str(), 4);
    uint8_t attempts = 0;
    Grade(Cp850(c.Answer), record, question, attempts);
    // A wrong typed answer uses one try and leaves 4 hits; a wrong empty one closes the entry at
    // once, with 3 tries and 3 hits.
    int expectedAttempts = c.Accepted ? 0 : (*c.Answer ? 1 : 3);
    EXPECT_EQ(attempts, expectedAttempts);
    EXPECT_EQ(record.Hits, c.Accepted ? 5 : (*c.Answer ? 4 : 3));
    if (c.Accepted) ExpectLine(FeedbackRow, question.Str(), LightGreen);
  }
}

// A separator must close each item, so the caller has to end the list with one. A blank does not
// separate: A B is one item, which A does not match.
TEST_F(GradeTest, MatchAnswerItems) {
  EXPECT_TRUE(MatchAnswer("MARR\xE3N; CASTA\xA5O; CAF\x90;", "CAF\x90"));
  EXPECT_TRUE(MatchAnswer("  A  ;  B  ;", "B"));
  EXPECT_FALSE(MatchAnswer("A B;", "A"));
  EXPECT_TRUE(MatchAnswer("A B;", "A B"));
  EXPECT_FALSE(MatchAnswer("", ""));           // no separator, no item
  EXPECT_TRUE(MatchAnswer(";", ""));
  EXPECT_FALSE(MatchAnswer("ROJO", "ROJO"));  // an item ends at its separator
  EXPECT_TRUE(MatchAnswer("ROJO;", "ROJO"));
  // Tabs are no blanks.
  EXPECT_FALSE(MatchAnswer("\tROJO;", "ROJO"));
  EXPECT_TRUE(MatchAnswer("\tROJO;", "\tROJO"));
}

// --- The learned step -------------------------------------------------------

class LearnedStepTest : public GradeTest {
 protected:
  // The copy file is set up after the base fixture and its bytes are kept in header_, so the tests
  // can compare the whole file without knowing what the header says.
  void SetUp() override {
    GradeTest::SetUp();
    EnsureLearnedCopyFile();
    header_ = ReadFileBytes("ZVCOPIA.TXT");
  }
  std::string header_;
};

// The question is passed with its sides swapped, but the copy has the line as in the record. Code
// page 850 becomes Windows-1252 on the way: ó goes from 0xA2 to 0xF3 and é from 0x82 to 0xE9.
TEST_F(LearnedStepTest, ThirteenToFourteenCopiesTheStoredLine) {
  // Odd count: asked the other way, copied word first as stored.
  VocabRecord record = Load("Brown > Marr\xA2n; Casta\xA4o; Caf\x82", 13);
  uint8_t attempts = 0;
  Grade("brown", record, "Marr\xA2n; Casta\xA4o; Caf\x82 > Brown", attempts);
  EXPECT_EQ(attempts, 0);
  EXPECT_EQ(record.Hits, 14);
  EXPECT_EQ(StoredHits(2), 14);
  EXPECT_EQ(ReadFileBytes("ZVCOPIA.TXT"), header_ + "Brown > Marr\xF3n; Casta\xF1o; Caf\xE9\r\n");
}

// The new line is appended and the earlier one kept. Two wrong answers before do not prevent the
// step, and É in the answer matches é in the question.
TEST_F(LearnedStepTest, LaterCopiesGoBelowEarlierOnes) {
  WriteFileBytes("ZVCOPIA.TXT", header_ + "Red > Rojo\r\n");
  VocabRecord record = Load("Caf\x82 > Coffee", 13);
  uint8_t attempts = 2;  // after two wrong answers
  Grade("CAF\x90", record, "Coffee > Caf\x82", attempts);
  EXPECT_EQ(StoredHits(2), 14);
  EXPECT_EQ(ReadFileBytes("ZVCOPIA.TXT"), header_ + "Red > Rojo\r\nCaf\xE9 > Coffee\r\n");
}

// DeletedHits is 15: a failure brings it down to LearnedHits, 14, and the empty item of Red >
// Rojo; makes the empty answer right and gives 16. Neither copies, because the copy belongs to the
// step from 13 up to 14.
TEST_F(LearnedStepTest, NoCopyOffTheLearnedStep) {
  struct Case {
    const char* Name;
    const char* Line;
    int Hits;
    const char* Answer;
    int HitsAfter;
  };
  const Case cases[] = {
      {"F9: deleted entry closed as failed", "Red > Rojo", DeletedHits, "", LearnedHits},
      {"F9 on an entry with an empty item", "Red > Rojo;", DeletedHits, "", 16},
      {"right below the step", "Red > Rojo", 12, "rojo", 13},
      {"wrong at 13", "Red > Rojo", 13, "", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (IsOpen(VocabFile)) Close(VocabFile);
    VocabRecord record = Load(c.Line, c.Hits);
    uint8_t attempts = 0;
    Grade(c.Answer, record, c.Line, attempts);
    EXPECT_EQ(record.Hits, c.HitsAfter);
    EXPECT_EQ(StoredHits(2), c.HitsAfter);
    EXPECT_EQ(ReadFileBytes("ZVCOPIA.TXT"), header_);
  }
}

// The append comes before the write-back and the feedback. In the other order a failed append
// would leave 14 in the file, and the entry would no longer pass from 13 to 14 and be copied. With
// 13 still stored the step can be taken again.
TEST_F(LearnedStepTest, MissingCopyFileEndsTheProgramBeforeTheWriteBack) {
  VocabRecord record = Load("Red > Rojo", 13);
  ASSERT_EQ(std::remove("ZVCOPIA.TXT"), 0);
  uint8_t attempts = 0;
  mouse::Show();
  try {
    GradeAnswer("rojo", record, "Red > Rojo", attempts);
    FAIL() << "the append must fail";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Code, dos_error::FileNotFound);
  }
  EXPECT_EQ(StoredHits(2), 13);
  EXPECT_FALSE(PathExists("ZVCOPIA.TXT"));
  EXPECT_TRUE(RowBlank(FeedbackRow));
  EXPECT_TRUE(scripted::PointerVisible());
}

}  // namespace

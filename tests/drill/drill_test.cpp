// The drill end to end through the scripted console: questions, answers,
// commands, and what lands in the vocabulary file.
#include "drill/drill.h"

#include <cstdlib>

#include "console/answer_line.h"
#include "platform/crt.h"
#include "platform/keys.h"
#include "platform/scripted/scripted.h"
#include "store/vocab_file.h"
#include "support/fixture.h"

namespace {

constexpr uint8_t Yellow = 14, LightGreen = 10, LightRed = 12, Cyan = 3, LightCyan = 11;

// The tests write a vocabulary with Start, queue keys, then call Run or RunUntilDry. Record 0 is
// not an entry, so entries count from 1 and an empty vocabulary has size 1.
class Drill : public ZorvaTest {
 protected:
  void SetUp() override {
    ZorvaTest::SetUp();
    PrepareDrillFolder();
  }
  void Start(const std::vector<TestRecord>& entries) { OpenDrillVocabulary(entries); }
  // Runs the drill on the queued script; it must end through Esc.
  void Run() {
    scripted::Key(27);
    RunDrill();
  }
  // Stops the drill where the script runs dry, to look at the screen there.
  void RunUntilDry() {
    // ScriptExhausted unwinds RunDrill in the middle of a question, so the screen stays as it was
    // at that moment and VocabFile may still be open. Tests that start again therefore close it
    // first.
    try {
      RunDrill();
      FAIL() << "the drill ended";
    } catch (const scripted::ScriptExhausted&) {
    }
  }
  std::string Status() { return scripted::RowText(11); }
  // s must not be longer than width: the subtraction is unsigned and would wrap round to a huge
  // count.
  static std::string Padded(const std::string& s, size_t width) { return s + std::string(width - s.size(), ' '); }
};

// Letter case does not count. The entry line is found on row 9 with row 10 blank, since the log
// scrolls once the line is written.
TEST_F(Drill, RightAnswerRaisesHitsAndShowsTheLineInGreen) {
  Start({{"Black > Negro", 0}, {"Blue > Azul", 0}});
  scripted::Keys("NeGrO\r");
  RunUntilDry();
  EXPECT_EQ(Status(), Padded(" Blue ?", 80));
  EXPECT_EQ(scripted::RowText(9, 2, 14), "Black > Negro");
  EXPECT_EQ(scripted::Fg(2, 9), LightGreen);
  EXPECT_EQ(scripted::RowText(10, 2, 79), std::string(78, ' '));
  auto records = ReadVocabulary();
  EXPECT_EQ(records[1].Hits, 1);
  EXPECT_EQ(records[2].Hits, 0);
}

TEST_F(Drill, QuestionIsShownOnTheStatusRowInYellow) {
  Start({{"Black > Negro", 0}});
  RunUntilDry();
  EXPECT_EQ(Status(), Padded(" Black ?", 80));
  EXPECT_EQ(scripted::Fg(2, 11), Yellow);
  EXPECT_EQ(scripted::Bg(2, 11), 1);
  // The answer line waits on row 12 from column 2.
  EXPECT_EQ(crt::CursorRow(), 12);
  EXPECT_EQ(crt::CursorCol(), 2);
}

TEST_F(Drill, TwoWrongAnswersThenRight) {
  Start({{"Black > Negro", 4}});
  scripted::Keys("gris\r");
  scripted::Keys("Blanco\r");
  scripted::Keys("negro\r");
  RunUntilDry();  // asked again in the next pass, the other way
  // Logged in cyan, newest lowest; the line in green; hits up by one.
  EXPECT_EQ(scripted::RowText(15, 2, 5), "gris");
  EXPECT_EQ(scripted::RowText(16, 2, 7), "Blanco");
  EXPECT_EQ(scripted::Fg(2, 16), Cyan);
  EXPECT_EQ(scripted::RowText(17, 2, 80), std::string(79, ' '));
  EXPECT_EQ(ReadVocabulary()[1].Hits, 5);
}

TEST_F(Drill, ThreeWrongAnswersFailTheEntry) {
  Start({{"Black > Negro", 4}, {"Blue > Azul", 6}});
  scripted::Keys("a\r");
  scripted::Keys("b\r");
  scripted::Keys("c\r");
  RunUntilDry();
  EXPECT_EQ(scripted::RowText(9, 2, 14), "Black > Negro");
  EXPECT_EQ(scripted::Fg(2, 9), LightRed);
  EXPECT_EQ(scripted::RowText(16, 2, 2), "c");
  EXPECT_EQ(ReadVocabulary()[1].Hits, 3);
  EXPECT_EQ(Status(), Padded(" Blue ?", 80));
}

// An empty answer closes the entry without using up three tries. The loss of one hit stops at 0;
// the count is an unsigned byte and would otherwise wrap to 255.
TEST_F(Drill, EmptyAnswerFailsAtOnceAndHitsStayAtZero) {
  Start({{"Black > Negro", 0}, {"Blue > Azul", 0}});
  scripted::Keys("\r");
  RunUntilDry();
  EXPECT_EQ(scripted::Fg(2, 9), LightRed);
  EXPECT_EQ(ReadVocabulary()[1].Hits, 0);
  EXPECT_EQ(Status(), Padded(" Blue ?", 80));
}

// With 3 hits the sides are swapped, so Black > Negro asks Negro and expects Black. Each case runs
// twice, first without keys, because after the answer the status row already shows the next
// question.
TEST_F(Drill, OddHitsAskTheOtherWay) {
  struct Case {
    std::string line;
    std::string question;
    std::string answer;
  } cases[] = {
      {"Black > Negro", " Negro ?", "black"},
      {"Grey; Gray > Gris", " Gris ?", "gray"},
      {"Pink > Rosa; Rosado", " Rosa; Rosado ?", "PINK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    if (IsOpen(VocabFile)) Close(VocabFile);
    scripted::Reset();
    Start({{c.line, 3}});
    RunUntilDry();
    EXPECT_EQ(Status(), Padded(c.question, 80));
    Close(VocabFile);
    scripted::Reset();
    Start({{c.line, 3}});
    scripted::Keys(c.answer + "\r");
    RunUntilDry();
    EXPECT_EQ(ReadVocabulary()[1].Hits, 4);
    // The echo shows the line as asked.
    std::string swapped = c.question.substr(1, c.question.size() - 2) + "> ";
    EXPECT_EQ(scripted::RowText(9, 2, 1 + static_cast<int>(swapped.size())), swapped);
  }
}

// The blank before the question mark comes from the copied text. The cut at 77 drops it, so 1 + 77
// + 1 characters leave one blank at the end of the row.
TEST_F(Drill, LongWordSideIsCutTo77Characters) {
  std::string word(90, 'w');
  Start({{word + " > x", 0}});
  RunUntilDry();
  EXPECT_EQ(Status(), " " + std::string(77, 'w') + "? ");
}

// The half-typed xyz is not graded. The notice is logged first and pushed up to row 8 by the entry
// line, which is red because the entry closes as failed even though its hits jump to LearnedHits.
TEST_F(Drill, DeleteStoresTheEntryAsLearnedWithoutCopying) {
  Start({{"Black > Negro", 0}, {"Blue > Azul", 6}});
  scripted::Keys("xyz");
  scripted::Extended(keys::ScanF9);
  RunUntilDry();
  EXPECT_EQ(scripted::RowText(8, 2, 12), "ELIMINADO \x1F");
  EXPECT_EQ(scripted::Fg(2, 8), LightCyan);
  EXPECT_EQ(scripted::RowText(9, 2, 14), "Black > Negro");
  EXPECT_EQ(scripted::Fg(2, 9), LightRed);
  EXPECT_EQ(ReadVocabulary()[1].Hits, LearnedHits);
  EXPECT_EQ(ReadFileBytes("ZVCOPIA.TXT"), "");
  EXPECT_EQ(Status(), Padded(" Blue ?", 80));
}

// One wrong answer does not touch the record, and the text being typed when Esc comes is dropped.
// Comparing the whole file also catches a write to another record.
TEST_F(Drill, EscLeavesTheRecordExactlyAsItWas) {
  // Already in order, so the pass's ordering writes nothing either.
  Start({{"Black > Negro", 2}, {"Blue > Azul", 5}});
  std::string before = ReadFileBytes("ZORVA.DAT");
  scripted::Keys("wrong\r");
  scripted::Keys("typed");
  Run();
  EXPECT_EQ(ReadFileBytes("ZORVA.DAT"), before);
  // The whole screen is cleared grey on black.
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(crt::CellAt(c, r).Attr, 0x07);
}

// Blue goes from 0 to 1, Black from 13 to 14, and Green at 14 ends the pass unasked. Black is
// copied in its stored direction although it was asked the other way; Green, learned before the
// run, is not copied.
TEST_F(Drill, LearnedEntryEndsThePassAndIsNeverAsked) {
  // Sorted: Blue (0), Black (13), Green (14).
  Start({{"Green > Verde", 14}, {"Black > Negro", 13}, {"Blue > Azul", 0}});
  scripted::Keys("azul\r");
  scripted::Keys("black\r");  // asked the other way at 13; reaches 14 mid-pass
  RunUntilDry();
  // A new pass began with the only entry still in study, now asked the other way.
  EXPECT_EQ(Status(), Padded(" Azul ?", 80));
  auto records = ReadVocabulary();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1].Line, "Blue > Azul");
  EXPECT_EQ(records[1].Hits, 1);
  EXPECT_EQ(records[2].Line, "Black > Negro");
  EXPECT_EQ(records[2].Hits, 14);
  EXPECT_EQ(records[3].Line, "Green > Verde");
  EXPECT_EQ(ReadFileBytes("ZVCOPIA.TXT"), "Black > Negro\r\n");
}

// With no entry left in study the learned ones are removed and record 0 alone remains. The request
// is 38 characters long, and the cursor waits right behind it.
TEST_F(Drill, AllLearnedPurgesAndAsksForNewVocabulary) {
  Start({{"Green > Verde", 14}, {"Black > Negro", 14}});
  RunUntilDry();
  EXPECT_EQ(ReadVocabulary().size(), 1u);
  EXPECT_EQ(scripted::RowText(11, 22, 59), "Por favor ingrese un nuevo vocabulario");
  EXPECT_EQ(scripted::Fg(22, 11), Yellow);
  EXPECT_EQ(crt::CursorCol(), 60);
  EXPECT_EQ(crt::CursorRow(), 11);
  EXPECT_FALSE(PathExists("ZORVA.TMP"));
}

TEST_F(Drill, EmptyVocabularyImportsAfterEnterAndEscQuitsWithoutImport) {
  Start({});
  WriteFileBytes("ZVNUEVO.TXT", "uno > one\r\n");
  scripted::Keys("typed is refused\r");  // width 0: only Enter counts
  RunUntilDry();
  auto records = ReadVocabulary();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].Line, "uno > one");
  EXPECT_EQ(Status(), Padded(" uno ?", 80));

  Close(VocabFile);
  scripted::Reset();
  Start({});
  WriteFileBytes("ZVNUEVO.TXT", "dos > two\r\n");
  Run();
  EXPECT_EQ(ReadVocabulary().size(), 1u);
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), "dos > two\r\n");
}

TEST_F(Drill, F2ImportsAndStartsANewPassWithTheNewEntryFirst) {
  Start({{"Black > Negro", 3}, {"Blue > Azul", 2}});
  WriteFileBytes("ZVNUEVO.TXT", "nuevo > new\r\n");
  scripted::Extended(keys::ScanF2);
  RunUntilDry();
  EXPECT_EQ(Status(), Padded(" nuevo ?", 80));
  auto records = ReadVocabulary();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1].Line, "nuevo > new");
  EXPECT_EQ(records[1].Hits, 0);
}

// If F1 or F4 set the tries back to 0, c would be a first or second wrong answer and Black would
// still be open.
TEST_F(Drill, F1AndF4AskTheSameQuestionWithTriesKept) {
  Start({{"Black > Negro", 0}, {"Blue > Azul", 0}});
  scripted::Keys("a\r");
  scripted::Extended(keys::ScanF1);
  scripted::Keys("b\r");
  scripted::Extended(keys::ScanF4);
  scripted::Keys("c\r");  // the third wrong answer closes the entry
  RunUntilDry();
  EXPECT_EQ(Status(), Padded(" Blue ?", 80));
  EXPECT_EQ(scripted::Fg(2, 9), LightRed);
  EXPECT_TRUE(PathExists("ZVLISTA.TXT"));
}

// The asking and grading steps as they are written, with 1-based positions
// and the copy that yields nothing for a count below 1, for lines of ASCII
// letters and blanks.
namespace literal {
// Position 0 means not found, and the callers go on calculating with it; that gives lines without
// an arrow their results.
int Pos(const std::string& what, const std::string& s) {
  size_t at = s.find(what);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}
std::string Copy(const std::string& s, int index, int count) {
  if (count < 1 || index > static_cast<int>(s.size())) return "";
  return s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}
std::string Trim(std::string s) {
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
// Black > Negro with 3 hits has its arrow at 7: position 9 on gives Negro, the first 5 characters
// give Black. For abc the arrow position is 0, so the copy starts at 2 and yields bc with an empty
// second side.
std::string QuestionLine(const std::string& line, int hits) {
  if (hits % 2 == 0) return line;
  int p = Pos(">", line);
  return Copy(line, p + 2, 255) + " > " + Copy(line, 1, p - 2);
}
// Black > Negro has its blank and arrow at 6, so 6 characters, blank included, come before the
// question mark. When the pair is missing, as in a>b, the count is 0 and the question mark stands
// alone.
std::string Question(const std::string& questionLine) {
  int q = Pos(" >", questionLine);
  return Copy(questionLine, 1, q < 77 ? q : 77) + "?";
}
// The added semicolon closes the last item, which would otherwise not be compared. For Red > a, b
// the comma yields A, the rest is cut to B and its semicolon, and the scan restarts at 0. The
// typed answer is not trimmed, so its blanks count.
bool Accepted(const std::string& questionLine, const std::string& answer) {
  int p = Pos(">", questionLine);
  std::string rest = Upper(Copy(questionLine, p + 2, 255)) + ";";
  const std::string typed = Upper(answer);
  size_t i = 0;
  while (i < rest.size()) {
    i = i + 1;
    char ch = rest[i - 1];
    if (ch == ',' || ch == '.' || ch == ';') {
      if (Trim(Copy(rest, 1, static_cast<int>(i) - 1)) == typed) return true;
      rest = Trim(rest.substr(i));
      i = 0;
    }
  }
  return false;
}
}  // namespace literal

// Runs the drill and the literal steps on the same lines and expects the same question and the
// same verdict from both.
TEST_F(Drill, LinesWithAndWithoutTheArrowAsTheStepsAreWritten) {
  const char* lines[] = {"abc", "x", "", "ab", "two words", "a, b", "abc; de", "Red > Rojo", ">x", "a >", "a>b"};
  const char* answers[] = {"", "bc", "abc", "c", "x", "b", "wo words", "rojo", "de", "a"};
  for (const char* line : lines) {
    for (int hits : {2, 3}) {
      const std::string questionLine = literal::QuestionLine(line, hits);
      {
        SCOPED_TRACE(std::string("[") + line + "] hits " + std::to_string(hits));
        if (IsOpen(VocabFile)) Close(VocabFile);
        scripted::Reset();
        Start({{line, hits}});
        RunUntilDry();
        EXPECT_EQ(Status(), Padded(std::string(" ").append(literal::Question(questionLine)), 80));
      }
      for (const char* answer : answers) {
        SCOPED_TRACE(std::string("[") + line + "] hits " + std::to_string(hits) + " answer [" + answer + "]");
        if (IsOpen(VocabFile)) Close(VocabFile);
        scripted::Reset();
        Start({{line, hits}});
        scripted::Keys(std::string(answer) + "\r");
        RunUntilDry();
        const bool right = literal::Accepted(questionLine, answer);
        // Starting at 2 hits, a right answer stores 3, a wrong one leaves 2 because two tries
        // remain, and an empty wrong one stores 1.
        int expected = right ? hits + 1 : (*answer != 0 ? hits : hits - 1);
        EXPECT_EQ(ReadVocabulary()[1].Hits, expected) << (right ? "right" : "wrong");
      }
    }
  }
  // The cases that first showed the fault.
  EXPECT_TRUE(literal::Accepted("abc", "bc"));
  // Grading x starts at position 2, past its end, so the added semicolon alone is left and makes
  // one empty item.
  EXPECT_TRUE(literal::Accepted("x", ""));
}

}  // namespace

#include "drill/drill.h"

#include "console/answer_line.h"
#include "console/front.h"
#include "drill/grade.h"
#include "store/import.h"
#include "store/purge.h"
#include "store/sort.h"
#include "store/vocab_file.h"
#include "text/study_list.h"

namespace {

constexpr size_t QuestionWidth = 77;

bool Is(const ShortText& answer, uint8_t code) { return answer == CommandCode(code); }

// The entry line with its two sides swapped, for entries asked the other way.
ShortText SwapSides(const ShortText& line) {
  size_t at = line.Find(">");
  size_t p = at == std::string_view::npos ? 0 : at + 1;  // 1-based, 0 when absent
  ShortText swapped = line.Sub(p + 1);
  swapped.Append(" > ");
  if (p > 2) swapped.Append(line.Sub(0, p - 2));
  return swapped;
}

// The shown side with its trailing blank, cut to fit the status row, and "?".
ShortText QuestionOf(const ShortText& questionLine) {
  size_t at = questionLine.Find(" >");
  size_t q = at == std::string_view::npos ? 0 : at + 1;
  ShortText question = questionLine.Sub(0, q < QuestionWidth ? q : QuestionWidth);
  question.Append("?");
  return question;
}

// Asks one entry until it is answered, failed, skipped or the learner quits.
void AskEntry(VocabRecord& record, ShortText& answer) {
  uint8_t attempts = 0;
  ShortText questionLine = record.Line;
  if (record.Hits % 2 == 1) questionLine = SwapSides(questionLine);
  const Front& front = CurrentFront();
  front.ShowQuestion(QuestionOf(questionLine));
  for (;;) {
    front.ReadAnswer(answer);
    if (Is(answer, CmdNew)) {
      front.OpenNewVocabulary();
      continue;
    }
    if (Is(answer, CmdImport)) {
      // Left ungraded; the import has moved the position to the end.
      ImportNewVocabulary();
      return;
    }
    if (Is(answer, CmdPrint)) {
      WriteStudyList();
      continue;
    }
    const bool deleting = Is(answer, CmdDelete);
    if (deleting) {
      front.ShowDeleteNotice();
      // Graded as an empty answer, so it is stored as learned but never copied.
      record.Hits = DeletedHits;
      answer = ShortText();
    }
    if (Is(answer, CmdWeb)) {
      front.OpenWeb();
      continue;
    }
    if (Is(answer, CmdQuit)) return;
    GradeAnswer(answer, record, questionLine, attempts, deleting);
    if (attempts == 0 || attempts == 3) return;
  }
}

void AskForNewVocabulary(ShortText& answer) {
  const Front& front = CurrentFront();
  front.ShowNewVocabularyRequest();
  front.OpenNewVocabulary();
  do {
    front.ReadRequestAnswer(answer);
  } while (!(answer.Empty() || IsCommandCode(answer)));
  if (!Is(answer, CmdQuit)) ImportNewVocabulary();
}

void RunPass(ShortText& answer) {
  CurrentFront().ShowLoading();
  SortByHits(VocabFile, 1, FileSize(VocabFile) - 1);
  Seek(VocabFile, 1);
  do {
    VocabRecord record;
    Read(VocabFile, &record);
    if (record.Hits == LearnedHits) {
      if (FilePos(VocabFile) - 1 == 1) {
        PurgeLearned();  // every entry is learned
      } else {
        Seek(VocabFile, FileSize(VocabFile));  // learned entries are never asked
      }
    } else {
      AskEntry(record, answer);
    }
  } while (!(Eof(VocabFile) || Is(answer, CmdQuit)));
}

}  // namespace

void RunDrill() {
  ShortText answer;
  CurrentFront().Begin();
  do {
    if (FileSize(VocabFile) == 1) {
      AskForNewVocabulary(answer);
    } else {
      RunPass(answer);
    }
  } while (!Is(answer, CmdQuit));
  CurrentFront().End();
}

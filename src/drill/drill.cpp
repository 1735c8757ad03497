#include "drill/drill.h"

#include "console/answer_line.h"
#include "console/screen.h"
#include "console/settings.h"
#include "drill/grade.h"
#include "external/launch.h"
#include "platform/file_names.h"
#include "platform/crt.h"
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
  ShowStatus(2, QuestionOf(questionLine));
  for (;;) {
    ReadAnswerLine(2, 12, answer, 78, 1, 1);
    if (Is(answer, CmdNew)) {
      OpenInNotepad(file_names::NewVocabulary);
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
    if (Is(answer, CmdDelete)) {
      SetWindow(FeedbackLeft, FeedbackTop, FeedbackRight, FeedbackBottom, 1);
      ShortText notice("ELIMINADO ");
      notice.PushBack(31);
      WriteLineAt(1, 6, notice, 11);
      // Graded as an empty answer, so it is stored as learned but never copied.
      record.Hits = DeletedHits;
      answer = ShortText();
    }
    if (Is(answer, CmdWeb)) {
      OpenInBrowser(ShortText(settings::WebAddressFull));
      continue;
    }
    if (Is(answer, CmdQuit)) return;
    GradeAnswer(answer, record, questionLine, attempts);
    if (attempts == 0 || attempts == 3) return;
  }
}

void AskForNewVocabulary(ShortText& answer) {
  ShowStatus(22, "Por favor ingrese un nuevo vocabulario");
  OpenInNotepad(file_names::NewVocabulary);
  do {
    ReadAnswerLine(60, 11, answer, 0, 1, 1);
  } while (!(answer.Empty() || IsCommandCode(answer)));
  if (!Is(answer, CmdQuit)) ImportNewVocabulary();
}

void RunPass(ShortText& answer) {
  ShowStatus(36, "Cargando...");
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
  DrawTitleScreen();
  do {
    if (FileSize(VocabFile) == 1) {
      AskForNewVocabulary(answer);
    } else {
      RunPass(answer);
    }
  } while (!Is(answer, CmdQuit));
  crt::TextColor(7);
  ClearWindow(1, 1, 80, 25, 0);
}

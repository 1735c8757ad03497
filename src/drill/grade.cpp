#include "drill/grade.h"

#include "console/screen.h"
#include "drill/study_log.h"
#include "platform/errors.h"
#include "platform/mouse.h"
#include "text/learned_copy.h"
#include "text/normalize.h"

namespace {

constexpr uint8_t WrongAnswerColor = 3;  // cyan
constexpr uint8_t RightColor = 10;       // light green
constexpr uint8_t FailedColor = 12;      // light red
constexpr uint8_t LogBackground = 1;     // blue
constexpr uint8_t FailedAttempts = 3;

bool IsSeparator(uint8_t ch) { return ch == ',' || ch == '.' || ch == ';'; }

// Keeps the pointer hidden for a scope, also when a file error unwinds it.
struct PointerHidden {
  PointerHidden() { mouse::Hide(); }
  ~PointerHidden() { mouse::Show(); }
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;
};

}  // namespace

bool MatchAnswer(ShortText ExpectedList, ShortText Typed) {
  ShortText rest = ExpectedList;
  size_t i = 0;
  while (i < rest.Length()) {
    if (IsSeparator(rest[i])) {
      if (TrimSpaces(rest.Sub(0, i)) == Typed) return true;
      rest = TrimSpaces(rest.Sub(i + 1));
      i = 0;
    } else {
      ++i;
    }
  }
  return false;
}

void GradeAnswer(const ShortText& Answer, VocabRecord& Record, const ShortText& QuestionLine, uint8_t& Attempts) {
  PointerHidden hidden;

  // The expected side starts two characters after the first ">" (the blank is
  // skipped). A line without ">" counts it at position 0, so its expected side
  // is the line from its second character. Either way at most 254 characters
  // remain, so the closing ";" always fits.
  size_t arrow = QuestionLine.Find(">");
  size_t p = arrow == std::string_view::npos ? 0 : arrow + 1;  // 1-based
  ShortText expectedList = UpperCase850(QuestionLine.Sub(p + 1));
  expectedList.PushBack(';');

  // F9 grades the entry it marked as an empty answer.
  const bool deleting = Record.Hits == DeletedHits;
  const int answersBefore = Attempts;
  bool learned = false;
  if (MatchAnswer(expectedList, UpperCase850(Answer))) {
    ++Record.Hits;
    // The copy belongs to the step onto the learned count and to nothing else.
    learned = Record.Hits == LearnedHits;
    if (learned) AppendLearnedEntry(Record.Line);
    Attempts = 0;
  } else if (!Answer.Empty()) {
    ++Attempts;
    SetWindow(WrongLeft, WrongTop, WrongRight, WrongBottom, LogBackground);
    WriteLineAt(1, WrongBottom - WrongTop + 1, Answer, WrongAnswerColor);
  } else {
    Attempts = FailedAttempts;
  }

  if (Attempts == 0 || Attempts >= FailedAttempts) {
    uint8_t color = RightColor;
    if (Attempts != 0) {
      if (Record.Hits > 0) --Record.Hits;
      color = FailedColor;
    }
    SetWindow(FeedbackLeft, FeedbackTop, FeedbackRight, FeedbackBottom, LogBackground);
    WriteLineAt(1, FeedbackBottom - FeedbackTop + 1, QuestionLine, color);
    // The log has the change before the vocabulary does: after any stop it
    // holds every change the file shows.
    if (deleting) LogClosedEntry(Closed::Deleted, Record.Line, Record.Hits, answersBefore);
    else LogClosedEntry(Attempts == 0 ? Closed::Right : Closed::Failed, Record.Line, Record.Hits, answersBefore + 1);
    Seek(VocabFile, FilePos(VocabFile) - 1);
    Write(VocabFile, &Record);
    // The learned step is on the disk before it ends: a power cut after it
    // must not bring back the 13 of an entry already copied.
    if (learned) Flush(VocabFile);
  }
}

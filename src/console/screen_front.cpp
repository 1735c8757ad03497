// The study screen as the drill's front end: the title screen, the status
// row, the answer line and the two scrolling logs.
#include "console/answer_line.h"
#include "console/front.h"
#include "console/screen.h"
#include "console/settings.h"
#include "store/vocab_file.h"
#include "external/launch.h"
#include "platform/crt.h"
#include "platform/file_names.h"
#include "platform/mouse.h"
#include "text/readme.h"

namespace {

// The two scrolling logs of the study screen (screen coordinates).
constexpr uint8_t FeedbackLeft = 2, FeedbackTop = 5, FeedbackRight = 79, FeedbackBottom = 10;
constexpr uint8_t WrongLeft = 2, WrongTop = 14, WrongRight = 80, WrongBottom = 17;

constexpr uint8_t WrongAnswerColor = 3;  // cyan
constexpr uint8_t RightColor = 10;       // light green
constexpr uint8_t FailedColor = 12;      // light red
constexpr uint8_t LogBackground = 1;     // blue

// Keeps the pointer hidden for a scope, also when a file error unwinds it.
struct PointerHidden {
  PointerHidden() { mouse::Hide(); }
  ~PointerHidden() { mouse::Show(); }
  // A copy would run the destructor a second time and give two Show calls for one Hide.
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;
};

void Begin() { DrawTitleScreen(); }

void ShowLoading() { ShowStatus(36, "Cargando..."); }

void ShowQuestion(const ShortText& question) { ShowStatus(2, question); }

// The last argument, mode 1, clears the line and empties `answer` first, so nothing of the
// previous answer is left to edit.
void ReadAnswer(ShortText& answer) { ReadAnswerLine(2, 12, answer, 78, 1, 1); }

void ShowNewVocabularyRequest() { ShowStatus(22, "Por favor ingrese un nuevo vocabulario"); }

// Width 0 makes the editor refuse every typed character, so only Enter, a command key or a click
// on a label ends the wait.
void ReadRequestAnswer(ShortText& answer) { ReadAnswerLine(60, 11, answer, 0, 1, 1); }

void ShowWrong(const ShortText& answer, uint8_t) {
  PointerHidden hidden;
  SetWindow(WrongLeft, WrongTop, WrongRight, WrongBottom, LogBackground);
  // Rows count from the top of the window, so this is its last row: 17 - 14 + 1 = 4.
  WriteLineAt(1, WrongBottom - WrongTop + 1, answer, WrongAnswerColor);
}

// Row 6 is the bottom row of the feedback log (10 - 5 + 1), the same row where ShowDone then
// writes the entry itself.
void ShowDeleteNotice() {
  SetWindow(FeedbackLeft, FeedbackTop, FeedbackRight, FeedbackBottom, 1);
  ShortText notice("ELIMINADO ");
  notice.PushBack(31);
  WriteLineAt(1, 6, notice, 11);
}

// The colour tells only right from failed; an answer that also completes the learning looks like
// any other right one.
void ShowDone(const ShortText& questionLine, EntryResult result) {
  PointerHidden hidden;
  SetWindow(FeedbackLeft, FeedbackTop, FeedbackRight, FeedbackBottom, LogBackground);
  WriteLineAt(1, FeedbackBottom - FeedbackTop + 1, questionLine, result.Right ? RightColor : FailedColor);
}

void OpenNewVocabulary() { OpenInNotepad(file_names::NewVocabulary); }

void ShowStudyList() { OpenInNotepad(file_names::StudyList); }

void OpenWeb() { OpenInBrowser(ShortText(settings::WebAddressFull)); }

void End() {
  crt::TextColor(7);
  ClearWindow(1, 1, 80, 25, 0);
}

void Welcome(std::span<const ShortText> readme) {
  auto line = [&](int number) { return readme[static_cast<size_t>(number - 1)]; };
  mouse::Hide();
  ClearWindow(1, 1, 80, 25, 3);
  ClearWindow(4, 2, 77, 24, 1);
  WriteAt(4, 11, line(20), 3);
  WriteLineAt(4, 3, line(2), 11);
  for (int n = 1; n <= static_cast<int>(readme.size()); ++n)
    if (ShownOnWelcome(n)) WriteLineAt(4, static_cast<uint8_t>(crt::WhereY()), line(n), 15);
  WriteAt(4, 22, WelcomeHint(), 15);
  WriteAt(61, 22, file_names::Readme, 10);
  mouse::Show();

  // The pointer is shown again before this wait, since a button release also ends it. The key is
  // consumed so that it does not reach the next reader of the keyboard.
  WaitForKeyOrRelease(true);
  OpenInNotepad(file_names::Readme);
}

void RefuseWriteProtected() {
  DrawTitleScreen();
  ShowStatus(8, WriteProtectedText());
  WaitForKeyOrRelease(false);  // the key stays unread
  crt::TextColor(7);
  ClearWindow(1, 1, 80, 25, 0);
}

// The entries are matched to the members of Front by position alone. Many share one type, so two
// of them swapped would still compile and call the wrong function.
constexpr Front Screen{Begin,      ShowLoading,       ShowQuestion,     ReadAnswer, ShowNewVocabularyRequest,
                       ReadRequestAnswer, ShowWrong,  ShowDeleteNotice, ShowDone,   OpenNewVocabulary,
                       ShowStudyList,     OpenWeb,    End,              Welcome,    RefuseWriteProtected};

const Front* current = &Screen;

}  // namespace

const Front& ScreenFront() { return Screen; }
const Front& CurrentFront() { return *current; }
// Only the address is kept, so `front` must outlive every later CurrentFront call; the constant
// tables of the two front ends do.
void UseFront(const Front& front) { current = &front; }

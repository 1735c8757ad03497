#include "frame/main.h"

#include "drill/drill.h"
#include "drill/grade.h"
#include "drill/study_log.h"
#include "external/editor_copy.h"
#include "frame/cursor.h"
#include "platform/files.h"
#include "platform/mouse.h"
#include "platform/signals.h"
#include "store/import.h"
#include "store/purge.h"
#include "store/vocab_file.h"
#include "text/learned_copy.h"
#include "text/readme.h"

void Main() {
  // Saved before anything changes it, restored last.
  SavedCursorShape = GetCursorShape();
  ResumeInput();
  // The first write to the disk: a write-protected drive is refused here,
  // before any other file is touched.
  OpenVocabulary();
  try {
    EnsureReadme();
    EnsureLearnedCopyFile();
    RecoverLearnedStep();
    // Decides from the last record, so before imported entries are appended.
    PurgeLearned();
    ImportNewVocabulary();
    BeginStudySession();
    RunDrill();
  } catch (const ProgramExit&) {
    // Esc at a terminal too small to show the screen.
    TakeBackEditorCopies();
    EndStudySession();
    throw;
  } catch (const signals::Interrupted&) {
    // Ctrl+C, Ctrl+\, SIGTERM or SIGHUP, also while an editor ran: its copy
    // is taken back as at Esc, and then the program ends by the signal.
    signals::Postponed untilTakenBack;
    try {
      TakeBackEditorCopies();
    } catch (const RuntimeError&) {
      // What could not be taken back stays in its copy; the signal still ends the run.
    }
    try {
      EndStudySession();
    } catch (const RuntimeError&) {
      // A log that cannot take the end loses only that line.
    }
    throw;
  }
  // No editor's copy is left behind; one whose file cannot be rewritten stays
  // with the learner's words, for the next start.
  TakeBackEditorCopies();
  EndStudySession();
  Close(VocabFile);
  mouse::Stop();
  SetCursorShape(SavedCursorShape);
}

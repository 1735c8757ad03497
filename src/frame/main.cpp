#include "frame/main.h"

#include "drill/drill.h"
#include "external/editor_copy.h"
#include "frame/cursor.h"
#include "platform/mouse.h"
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
  EnsureReadme();
  EnsureLearnedCopyFile();
  // Decides from the last record, so before imported entries are appended.
  PurgeLearned();
  ImportNewVocabulary();
  RunDrill();
  // No editor's copy is left behind; one whose file cannot be rewritten stays
  // with the learner's words, for the next start.
  TakeBackEditorCopies();
  Close(VocabFile);
  mouse::Stop();
  SetCursorShape(SavedCursorShape);
}

#include "frame/main.h"

#include "console/screen.h"
#include "frame/cursor.h"
#include "platform/crt.h"
#include "platform/mouse.h"
#include "store/vocab_file.h"

void Main() {
  SavedCursorShape = GetCursorShape();
  ResumeInput();
  OpenVocabulary();
  // Until the drill exists: show the title screen and wait for one key.
  DrawTitleScreen();
  crt::ReadKey();
  crt::TextColor(7);
  ClearWindow(1, 1, 80, 25, 0);
  Close(VocabFile);
  mouse::Stop();
  SetCursorShape(SavedCursorShape);
}

// The learner's side of the study loop: what it shows and what it reads.
// The loop, the grading and the start-up are one code for every front end;
// a front end only renders: the study screen, or plain lines on standard
// input and output. Chosen once at start; the screen unless told.
#pragma once

#include <cstdint>
#include <span>

#include "text/short_text.h"

// How an entry that is done ended, for the one line or colour that says so.
// One the delete command closes has had ShowDeleteNotice just before.
struct EntryResult {
  bool Right;    // the answer matched
  bool Learned;  // ... and brought the hits to the learned count
};

struct Front {
  void (*Begin)();                                  // the title screen
  void (*ShowLoading)();                            // a pass begins
  void (*ShowQuestion)(const ShortText& Question);  // the shown side and "?"
  // Typed text (code page 850, possibly empty) or a CommandCode.
  void (*ReadAnswer)(ShortText& Answer);
  void (*ShowNewVocabularyRequest)();
  // The empty vocabulary's wait: empty text or a CommandCode end it.
  void (*ReadRequestAnswer)(ShortText& Answer);
  // A wrong answer, with the tries it has used so far (1 to 3).
  void (*ShowWrong)(const ShortText& Answer, uint8_t Attempts);
  void (*ShowDeleteNotice)();
  void (*ShowDone)(const ShortText& QuestionLine, EntryResult Result);
  void (*OpenNewVocabulary)();  // ZVNUEVO.TXT to be written
  void (*ShowStudyList)();      // ZVLISTA.TXT has just been written
  void (*OpenWeb)();
  void (*End)();  // the learner has quit
  // The first run's welcome, after ZVLEAME.TXT is written: its 58 lines.
  void (*Welcome)(std::span<const ShortText> Readme);
  // The drive cannot be written: says so; the program then ends.
  void (*RefuseWriteProtected)();
};

const Front& CurrentFront();
void UseFront(const Front& front);

// The study screen, byte for byte as ever.
const Front& ScreenFront();
// Plain lines on standard input and output; takes the locale when chosen.
const Front& PlainFront();

// Grading one answer against the entry being asked.
#pragma once

#include <cstdint>

#include "store/vocab_file.h"
#include "text/short_text.h"

bool MatchAnswer(ShortText ExpectedList, ShortText Typed);
// The step to 14 goes through a small record beside ZORVA.DAT (its intent):
// written before the entry's line is appended, removed once the record says
// 14. A start after a stop in between finishes the step from it: where the
// line is in ZVCOPIA.TXT and the record still says 13, the record takes 14;
// otherwise the record stays and the entry is copied when next learned. So
// each step is copied exactly once, duplicates of the same text included.
// Needs ZORVA.DAT open; runs before the removal of learned entries.
void RecoverLearnedStep();

// Writes the record back in place when the entry is done. Kill: the record
// old or new. Power cut: a count not yet flushed may be lost (the entry is
// then asked as before), never the entry itself; the step to 14 is flushed,
// after the entry's line is in ZVCOPIA.TXT. The entry's line in the study log
// is on the disk before the record is written.
// `Deleting` is F9's grading of the entry it marked. The count cannot tell:
// an entry deleted while its translations hold an empty item is stored at
// 16, and failing it later brings it to 15.
void GradeAnswer(const ShortText& Answer, VocabRecord& Record, const ShortText& QuestionLine, uint8_t& Attempts,
                 bool Deleting = false);

// Grading one answer against the entry being asked.
#pragma once

#include <cstdint>

#include "store/vocab_file.h"
#include "text/short_text.h"

bool MatchAnswer(ShortText ExpectedList, ShortText Typed);
// Writes the record back in place when the entry is done. Kill: the record
// old or new. Power cut: a count not yet flushed may be lost (the entry is
// then asked as before), never the entry itself; the step to 14 is flushed,
// after the entry's line is in ZVCOPIA.TXT. The entry's line in the study log
// is on the disk before the record is written.
void GradeAnswer(const ShortText& Answer, VocabRecord& Record, const ShortText& QuestionLine, uint8_t& Attempts);

// The vocabulary file ZORVA.DAT: record 0 a header, records 1..N-1 the
// entries, each a line of text and a hit count. Held open for the whole run;
// its position is shared by every operation on the vocabulary.
#pragma once

#include <cstdint>

#include "platform/files.h"
#include "text/short_text.h"

struct VocabRecord {
  ShortText Line;
  uint8_t Hits = 0;
};
static_assert(sizeof(VocabRecord) == 257, "a vocabulary record is 257 bytes on disk");

constexpr uint8_t LearnedHits = 14;
constexpr uint8_t DeletedHits = 15;

extern RecordFile VocabFile;

// The dedication in record 0; nothing reads it.
ShortText HeaderText();
// The twenty entries of a new file, in order, in code page 850.
const ShortText* BuiltInEntries();
constexpr int BuiltInEntryCount = 20;
// The notice of a drive that refuses the write, in code page 850.
ShortText WriteProtectedText();

// Opens ZORVA.DAT, creating and seeding it when it cannot be opened, and
// rewrites the header to prove the drive writable. On return the position is
// record 1. A drive that refuses the write ends the program after a notice.
// An import cut short is finished or undone here, and stale temporary files
// are removed. Kill or power cut while seeding: no ZORVA.DAT (seeded again
// at the next start) or the whole new one; an existing file only ever has
// its header rewritten in place.
void OpenVocabulary();

// The same without a screen: false where OpenVocabulary would refuse the
// drive, with nothing opened. With `keepHeader` an existing header record
// is written back as it is, so that the file's bytes stay the same.
bool TryOpenVocabulary(bool keepHeader);

// Opens an existing ZORVA.DAT for reading its entries, its header left as
// it is; 0 or the DOS error. An import cut short is undone first.
int OpenVocabularyToRead();

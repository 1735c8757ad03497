#pragma once

#include <cstdint>
#include <vector>

#include "store/vocab_file.h"

class Replacement;

// Appends the usable lines of ZVNUEVO.TXT as new entries, then resets the
// file to its template; all or nothing.
void ImportNewVocabulary();

// Finishes or undoes an import that a stop cut short, from its journal:
// afterwards every line is in ZORVA.DAT once, or not at all and still in
// ZVNUEVO.TXT. Needs ZORVA.DAT open; nothing to do is the usual case.
void RecoverInterruptedImport();

// New entries appended at the end of ZORVA.DAT a block at a time, all or
// nothing: the import journal goes to the disk before the first block.
// With `completion`, the import is complete once that replacement has
// taken its name (ZVNUEVO.TXT reset to its template); without, once
// Complete() has removed the journal. Until then a stop at any moment is
// undone at the next start (RecoverInterruptedImport).
class EntryAppender {
 public:
  explicit EntryAppender(Replacement* completion = nullptr);
  EntryAppender(const EntryAppender&) = delete;
  EntryAppender& operator=(const EntryAppender&) = delete;

  void Add(const VocabRecord& record);
  // The record to fill in next, added as it is returned; valid until the
  // next call.
  VocabRecord& Next();
  int32_t Count() const { return count_; }
  // True once anything has been written (the journal first).
  bool Begun() const { return begun_; }
  // Everything added is written and on the disk.
  void Flush();
  // The appended entries come off again; should that fail, the journal
  // stays and the next start does it.
  void RollBack() noexcept;
  void Complete();

 private:
  void WriteBlock();
  Replacement* completion_;
  int32_t start_;
  int32_t count_ = 0;
  bool begun_ = false;
  std::vector<VocabRecord> block_;
};

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/vocab_file.h"

// Appends the usable lines of ZVNUEVO.TXT as new entries, then resets the
// file to its template; all or nothing.
void ImportNewVocabulary();

// Finishes or undoes an import that a stop cut short, from its journal
// alone: afterwards every line is in ZORVA.DAT once, or not at all and
// still in ZVNUEVO.TXT, and the entries of decks are all there or none.
// Needs ZORVA.DAT open; nothing to do is the usual case. A journal that
// cannot be read stops the program with that failure.
void RecoverInterruptedImport();

// The entries the deck `file` makes (text/deck.h), in file order, each made
// as a line of ZVNUEVO.TXT makes one (with the deck's hits, 0 where it has
// none) and written whole, every byte, into the record `slot` hands out.
// False with "FILE:LINE: why" or "FILE: why"; `slot` may have been called
// for the records before it. The import and the recovery after a stopped
// one read decks only through this.
bool ReadDeckEntries(const std::string& file, const std::function<VocabRecord&()>& slot, std::string& error);

// New entries of decks appended at the end of ZORVA.DAT a block at a time
// as the decks are read, all or nothing: the journal goes to the disk before
// the first block. The import is complete once Complete() has removed the
// journal; until then a stop at any moment is undone at the next start,
// whatever has become of the decks.
class DeckAppender {
 public:
  // `decks`: their absolute names.
  explicit DeckAppender(std::vector<std::string> decks);
  ~DeckAppender();
  DeckAppender(const DeckAppender&) = delete;
  DeckAppender& operator=(const DeckAppender&) = delete;

  // The record to fill in next, every byte of it, added as it is returned;
  // valid until the next call.
  VocabRecord& Next();
  int32_t Count() const { return count_; }
  // True once anything has been written (the journal first).
  bool Begun() const;
  // Everything added is written and on the disk.
  void Flush();
  // The appended entries come off again; should that fail, the journal
  // stays and the next start does it.
  void RollBack() noexcept;
  void Complete();

 private:
  class Journal;
  void WriteBlock();
  int32_t start_;
  int32_t count_ = 0;
  bool begun_ = false;
  std::vector<VocabRecord> block_;
  int32_t used_ = 0;
  std::unique_ptr<Journal> journal_;
};

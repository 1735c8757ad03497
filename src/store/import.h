#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <memory>
#include <string_view>
#include <vector>

#include "formats/deck_formats.h"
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

// The texts of the entries there already, so that an import brings none
// in twice: those of ZORVA.DAT (learned ones too) and those ZVCOPIA.TXT
// holds as learned.
class KnownEntries {
 public:
  // ZORVA.DAT's entries, records 1 to records - 1.
  void AddVocabulary(int32_t records);
  // The learned copy's entries, where there is one.
  void AddLearnedCopy();
  // True for a text not known yet, which is known from now on.
  bool Add(const ShortText& line) { return Add(line.View()); }

 private:
  bool Add(std::string_view text);
  void Grow();
  // The texts lie in blocks that never move, one allocation a block, and
  // an open-addressing table of their views (with their hashes) finds them:
  // a node-based set spent most of an import's time in its nodes.
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t used_ = BlockBytes;
  static constexpr size_t BlockBytes = 1 << 20;
  struct Slot {
    uint32_t Hash = 0;   // its low bits, to pass most others unread
    uint32_t Index = 0;  // into texts_, from 1; 0: free
  };
  std::vector<Slot> slots_ = std::vector<Slot>(1024);
  std::vector<std::string_view> texts_;
};

// How decks are read: the fields of packages and KVTML, whether a character
// the code page lacks refuses the deck, and what is there already (none:
// every entry is new).
struct DeckReading {
  FieldChoice Fields;
  bool Strict = false;
  KnownEntries* Known = nullptr;
};

// What one deck gave.
struct DeckCounts {
  int32_t Imported = 0;
  int32_t AlreadyThere = 0;  // known, or earlier in the same import
  int32_t Skipped = 0;       // notes and KVTML entries that make none
  int32_t Lost = 0;          // characters that became "?"
  int32_t LostLine = 0;      // where the first of them stands
  std::string LostChar;      // it, in UTF-8
};

// The entries the deck `file` makes (text/deck.h; a package or KVTML file by
// its name, formats/deck_formats.h), in file order, each made as a line of
// ZVNUEVO.TXT makes one (with the deck's hits, 0 where it has none) and
// written whole, every byte, into the record `slot` hands out; an entry
// `how` knows already is counted and left out. False with "SHOWN:LINE: why"
// or "SHOWN: why" (SHOWN the deck's name for messages); `slot` may have
// been called for the records before it. The import and the recovery after
// a stopped one read decks only through this.
bool ReadDeckEntries(const std::string& file, const std::string& shown, const DeckReading& how,
                     const std::function<VocabRecord&()>& slot, DeckCounts& counts, std::string& error);

// New entries of decks appended at the end of ZORVA.DAT a block at a time
// as the decks are read, all or nothing: the journal goes to the disk before
// the first block. The import is complete once Complete() has removed the
// journal; until then a stop at any moment is undone at the next start,
// whatever has become of the decks.
class DeckAppender {
 public:
  // `decks`: their absolute names.
  explicit DeckAppender(const std::vector<std::string>& decks);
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

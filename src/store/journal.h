// The journal of an import in progress (ZORVA.JNL, beside ZORVA.DAT): the
// truth about that import at a start after a stop. It says how long
// ZORVA.DAT was before the import and proves that the vocabulary it stands
// beside is the one it was written for: the record just before that length
// and the first record the import appends. A stale journal, one copied back
// or one beside another vocabulary cannot pass both. While the journal is
// there the import is not complete, and its entries come off, however the
// decks or ZVNUEVO.TXT have changed since, unless the journal has been told
// that all of them are in (the reset line below): then they stay.
//
//   ZORVA JOURNAL 2
//   length <bytes of ZORVA.DAT before the import, decimal>
//   before <FNV-1a 64 of the record ending there (its length byte, text
//           and count), 16 lower-case hex digits>
//   first <the first record the import appends, all 257 bytes, 514
//          lower-case hex digits>
//   check <FNV-1a 64 of every byte above, 16 lower-case hex digits>
//
// An import of ZVNUEVO.TXT appends, once all of its entries are on the
// disk and before ZVNUEVO.TXT takes its template, a second part:
//
//   reset <FNV-1a 64 of ZVNUEVO.TXT as the import read it, 16 hex digits>
//   check <FNV-1a 64 of every byte of the journal above, 16 hex digits>
//
// Each line ends with one LF. Numbers are plain decimal digits, without
// sign, blank or leading zero. Bytes after the first part that do not make
// the second exactly are an append that a stop tore: the first part alone
// counts then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

constexpr size_t JournalRecordBytes = 257;

struct ImportJournalText {
  int64_t Length = 0;
  uint64_t Before = 0;
  std::string First;  // JournalRecordBytes bytes
  // Whether the second part is there, and its digest.
  bool AllIn = false;
  uint64_t NewVocabDigest = 0;
  friend bool operator==(const ImportJournalText&, const ImportJournalText&) = default;
};

// 64-bit FNV-1a: a check against torn journals and a proof of records
// against a stale journal, not against a forger (only the user's own
// journals are read at all), so a small hash of our own is enough.
class Fnv1a64 {
 public:
  void Add(std::string_view bytes) {
    for (char c : bytes) {
      value_ ^= static_cast<unsigned char>(c);
      value_ *= 0x100000001b3ULL;
    }
  }
  uint64_t Value() const { return value_; }

 private:
  uint64_t value_ = 0xcbf29ce484222325ULL;
};

// The first part of `journal` (First must hold JournalRecordBytes bytes).
std::string JournalText(const ImportJournalText& journal);
// The second part, to be appended to JournalText of the same journal.
std::string JournalAllInText(const std::string& firstPart, uint64_t newVocabDigest);
// The journal in `bytes`, or nothing unless they begin with exactly what
// JournalText makes of some journal.
std::optional<ImportJournalText> ParseJournal(std::string_view bytes);

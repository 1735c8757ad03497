// The journal of an import in progress (ZORVA.JNL): what the import is about
// to append, so that a start after a stop can tell its entries from anything
// else at the end of ZORVA.DAT. It names no device or node: a copied folder
// or a disk mounted anew recovers like the original. It has one of two
// forms. An import of ZVNUEVO.TXT knows its records before it appends them:
//
//   ZORVA JOURNAL 1
//   length <bytes of ZORVA.DAT before the import, decimal>
//   records <how many records the import appends, decimal>
//   digest <FNV-1a 64 of those records (of each its length byte, text and
//           count), 16 lower-case hex digits>
//   check <FNV-1a 64 of every byte above, 16 lower-case hex digits>
//
// An import of decks reads each deck once, appending as it reads, so it
// names the decks instead, and neither a count nor a digest:
//
//   ZORVA JOURNAL 1
//   length <bytes of ZORVA.DAT before the import, decimal>
//   deck <absolute name of the first deck>
//   deck <absolute name of the next one>   (one line for each, in order)
//   check <FNV-1a 64 of every byte above, 16 lower-case hex digits>
//
// Each line ends with one LF. Numbers are plain decimal digits, without
// sign, blank or leading zero; a deck's name is its bytes as given, at
// least one, without CR, LF or NUL; nothing follows the last line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ImportJournalText {
  int64_t Length = 0;
  // Of the ZVNUEVO.TXT form; 0 in the deck form.
  int64_t Records = 0;
  uint64_t Digest = 0;
  // The deck form where not empty.
  std::vector<std::string> Decks;
  friend bool operator==(const ImportJournalText&, const ImportJournalText&) = default;
};

// 64-bit FNV-1a: a check against torn and edited journals, not against a
// forger (what a journal may cut is proved from the files themselves), so
// a small hash of our own is enough.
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

// Whether `name` may stand on a deck line.
bool JournalDeckName(std::string_view name);

// `journal` must be of one form: Records and Digest 0 beside any Decks, each
// of them a JournalDeckName.
std::string JournalText(const ImportJournalText& journal);
// The journal in `bytes`, or nothing unless they are exactly what
// JournalText makes of some journal.
std::optional<ImportJournalText> ParseJournal(std::string_view bytes);

// Decks as other programs keep them: flashcard packages (.apkg, .colpkg: a
// zip holding an SQLite collection, zstd-compressed in the newest form) and
// KVTML 2 (.kvtml), read through libzip, libzstd, libsqlite3 and expat.
// A build without those libraries has the names and choices below but
// reads and writes neither (DeckFormatsAvailable).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/deck.h"

enum class DeckFormat { Text, Package, Kvtml };

// By the name's ending, in any case: .apkg and .colpkg, .kvtml; else text.
DeckFormat DeckFormatOf(std::string_view file);

bool DeckFormatsAvailable();
// What a build without them says of a package or KVTML file.
inline constexpr std::string_view DeckFormatsMissing =
    "flashcard packages and KVTML are not read or written by this build (it has no SQLite, zip, zstd or XML "
    "library); the Linux build reads them";

// The two fields --fields=A,B names: each a number (a package's field from 1
// on, a KVTML identifier's id) or a name. Empty: the first two.
struct FieldChoice {
  std::string Word, Translations;
  bool Given() const { return !Word.empty(); }
};
// "A,B", each side trimmed and not empty; false for anything else.
bool ReadFieldChoice(std::string_view value, FieldChoice& out);

// The records a package or KVTML file makes, each with Line its note's or
// entry's number (1-based, in file order) and its sides as UTF-8 through
// the HTML rules (text/html_text.h) for packages. Notes and entries that
// make none (a cloze note, an empty side, a note type without the chosen
// fields) are counted in `skipped`. False with `error` for a file that is
// not one of its kind, or that the reader refuses (too large, encrypted,
// of a schema it does not know).
bool ReadPackageDeck(std::string_view bytes, const FieldChoice& fields,
                     const std::function<void(const DeckRecord&)>& take, int32_t& skipped, DeckError& error);
bool ReadKvtmlDeck(std::string_view bytes, const FieldChoice& fields,
                   const std::function<void(const DeckRecord&)>& take, int32_t& skipped, DeckError& error);

// One entry of a KVTML file written: its sides in UTF-8 and its hits.
struct KvtmlEntry {
  std::string Word, Translations;
  uint8_t Hits = 0;
};
// A KVTML 2 document of the entries, in order, that ReadKvtmlDeck reads back
// to the same sides and hits (kept in a comment of each entry, and as a
// grade KDE's trainers show).
std::string KvtmlDocument(const std::vector<KvtmlEntry>& entries);

// The biggest collection or KVTML file read, unpacked: a zip or zstd member
// that declares or unpacks to more is refused.
inline constexpr uint64_t MaxUnpackedDeckBytes = uint64_t{1} << 30;

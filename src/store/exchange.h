// The vocabulary in and out as delimited text, and a look at its progress:
// the work of the command-line uses beside the study screen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/import.h"

// A deck to import: its name as opened, and as messages name it.
struct DeckToImport {
  std::string File;
  std::string Shown;
};

// Appends the entries of each deck (text/deck.h, formats/deck_formats.h) to
// the open ZORVA.DAT, all of them or none, each made as a line of
// ZVNUEVO.TXT makes one (with the deck's hits, 0 where it has none), and
// none whose text is there already (in ZORVA.DAT or ZVCOPIA.TXT, or made
// earlier by this import). True with what each deck gave; false with
// "SHOWN:LINE: why" and nothing changed.
bool ImportDecks(const std::vector<DeckToImport>& decks, const DeckReading& how, std::vector<DeckCounts>& counts,
                 std::string& error);

// The entries of the open ZORVA.DAT still in study, as UTF-8 text separated
// by tabs under three header lines, handed to `write` a block at a time:
// no control byte but the tabs and line ends between fields and records,
// and a deck that ImportDecks makes the same records of.
void ExportVocabulary(const std::function<void(std::string_view)>& write);
// The same entries as a KVTML 2 document (formats/deck_formats.h), whole.
void ExportVocabularyKvtml(const std::function<void(std::string_view)>& write);

// The entries of the open ZORVA.DAT still in study, each to `use`, in file
// order (learned and deleted ones go at the next start).
void ForEachEntryInStudy(const std::function<void(const VocabRecord&)>& use);

// What --stats prints: the entries in study by hits, the entries learned
// (from ZVCOPIA.TXT's bytes, empty when there is none) and how far the rest
// has come.
std::string VocabularyStats(std::string_view learnedCopy);

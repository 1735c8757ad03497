// The vocabulary in and out as delimited text, and a look at its progress:
// the work of the command-line uses beside the study screen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VocabRecord;

// Appends the entries of each deck (text/deck.h) to the open ZORVA.DAT,
// all of them or none, each made as a line of ZVNUEVO.TXT makes one (with
// the deck's hits, 0 where it has none). True with the number of entries
// each file gave; false with "FILE:LINE: why" and nothing changed.
bool ImportDecks(const std::vector<std::string>& files, std::vector<int32_t>& counts, std::string& error);

// The same checks without writing anything: false with the message of the
// first deck that would be refused.
bool CheckDecks(const std::vector<std::string>& files, std::string& error);

// The entries of the open ZORVA.DAT still in study, as UTF-8 text separated
// by tabs under three header lines, handed to `write` a block at a time.
void ExportVocabulary(const std::function<void(std::string_view)>& write);

// The entries of the open ZORVA.DAT still in study, each to `use`, in file
// order (learned and deleted ones go at the next start).
void ForEachEntryInStudy(const std::function<void(const VocabRecord&)>& use);

// What --stats prints: the entries in study by hits, the entries learned
// (from ZVCOPIA.TXT's bytes, empty when there is none) and how far the rest
// has come.
std::string VocabularyStats(std::string_view learnedCopy);

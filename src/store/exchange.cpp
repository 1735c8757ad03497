#include "store/exchange.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/cp850.h"
#include "platform/files.h"
#include "platform/process.h"
#include "formats/deck_formats.h"
#include "store/import.h"
#include "store/journal.h"
#include "store/vocab_file.h"
#include "text/deck.h"
#include "text/learned_copy.h"
#include "text/new_vocab_text.h"
#include "text/normalize.h"

// Kill or power cut at any moment: the entries of every deck, or none of
// them (the journal undoes a part at the next start).
bool ImportDecks(const std::vector<DeckToImport>& decks, const DeckReading& reading, std::vector<DeckCounts>& counts,
                 std::string& error) {
  counts.clear();
  std::vector<std::string> names;
  for (const DeckToImport& deck : decks) {
    std::string name = process::AbsoluteName(deck.File);
    if (name.empty()) {
      error = DeckMessage(deck.Shown, {0, "its full name cannot be found"});
      return false;
    }
    names.push_back(std::move(name));
  }
  // Nothing comes in twice: not what is there, learned or not, nor what an
  // earlier deck or line of this import brought.
  KnownEntries known;
  known.AddVocabulary(FileSize(VocabFile));
  known.AddLearnedCopy();
  DeckReading how = reading;
  how.Known = &known;
  DeckAppender entries(names);
  try {
    for (const DeckToImport& deck : decks) {
      DeckCounts& c = counts.emplace_back();
      if (!ReadDeckEntries(deck.File, deck.Shown, how, [&]() -> VocabRecord& { return entries.Next(); }, c, error)) {
        entries.RollBack();
        return false;
      }
    }
    entries.Flush();
  } catch (...) {
    entries.RollBack();
    throw;
  }
  entries.Complete();
  return true;
}

namespace {

// A side of an entry line as UTF-8. A control code is written as its
// picture (U+2401.., U+2421), which the import makes the code again: the
// output holds no control byte for a terminal to act on, nor a tab or line
// end that would part fields, and the text comes back as it was (a tab as
// the blank the import makes of one). A NUL, which no import makes, is a
// blank.
void AppendSide(std::string& out, const ShortText& side) {
  for (size_t i = 0; i < side.Length(); ++i) {
    uint8_t b = side[i];
    if (b == 0) out += ' ';
    else if (b < 0x20) AppendUtf8(out, 0x2400 + b);
    else if (b == 0x7F) AppendUtf8(out, 0x2421);
    else if (b < 0x80) out += static_cast<char>(b);
    else AppendUtf8(out, Cp850ToUnicode[b]);
  }
}

// A side that begins with a quote (or a "#", which at the top would read as
// a header) is quoted, its quotes doubled, so that it is read back as it is;
// an empty side is "", which the import takes for one left empty on purpose.
void AppendField(std::string& out, const ShortText& side) {
  if (!side.Empty() && side[0] != '"' && side[0] != '#') {
    AppendSide(out, side);
    return;
  }
  std::string text;
  AppendSide(text, side);
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendEntry(std::string& out, const VocabRecord& rec) {
  const ShortText& line = rec.Line;
  size_t p = line.Find(">");
  if (p == std::string_view::npos) p = line.Length();
  AppendField(out, TrimSpaces(line.Sub(0, p)));
  out += '\t';
  AppendField(out, TrimSpaces(line.Sub(p + 1)));
  out += '\t';
  out += std::to_string(rec.Hits);
  out += '\n';
}

constexpr size_t ExportBlockBytes = 1 << 20;

}  // namespace

void ForEachEntryInStudy(const std::function<void(const VocabRecord&)>& use) {
  const int32_t n = FileSize(VocabFile);
  if (n <= 1) return;
  ForEachRecords(VocabFile, 1, n - 1, [&](const char* records, int32_t, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      VocabRecord rec;
      std::memcpy(&rec, records + static_cast<size_t>(i) * sizeof(VocabRecord), sizeof rec);
      // Learned and deleted entries go at the next start.
      if (rec.Hits < LearnedHits) use(rec);
    }
  });
}

void ExportVocabulary(const std::function<void(std::string_view)>& write) {
  std::string out = "#separator:tab\n#html:false\n#columns:word\ttranslations\thits\n";
  out.reserve(ExportBlockBytes + 1024);
  ForEachEntryInStudy([&](const VocabRecord& rec) {
    AppendEntry(out, rec);
    if (out.size() >= ExportBlockBytes) {
      write(out);
      out.clear();
    }
  });
  write(out);
}

void ExportVocabularyKvtml(const std::function<void(std::string_view)>& write) {
  std::vector<KvtmlEntry> entries;
  ForEachEntryInStudy([&](const VocabRecord& rec) {
    KvtmlEntry& e = entries.emplace_back();
    const ShortText& line = rec.Line;
    size_t p = line.Find(">");
    if (p == std::string_view::npos) p = line.Length();
    AppendSide(e.Word, TrimSpaces(line.Sub(0, p)));
    AppendSide(e.Translations, TrimSpaces(line.Sub(p + 1)));
    e.Hits = rec.Hits;
  });
  write(KvtmlDocument(entries));
}

namespace {

std::string Padded(int64_t n, size_t width) {
  std::string s = std::to_string(n);
  return std::string(s.size() < width ? width - s.size() : 0, ' ') + s;
}

}  // namespace

std::string VocabularyStats(std::string_view learnedCopy) {
  std::array<int64_t, LearnedHits> byHits{};
  int64_t entries = 0, hitSum = 0;
  ForEachEntryInStudy([&](const VocabRecord& rec) {
    ++byHits[rec.Hits];
    ++entries;
    hitSum += rec.Hits;
  });
  int64_t most = 0;
  for (int64_t c : byHits) most = c > most ? c : most;

  std::string out = "Entradas en estudio: " + std::to_string(entries) + "\n";
  for (size_t h = 0; h < byHits.size(); ++h) {
    const int64_t c = byHits[h];
    // Scaled to the largest count; a count that is there shows at least one mark.
    int64_t bar = most == 0 ? 0 : (c * 40 + most / 2) / most;
    if (c > 0 && bar == 0) bar = 1;
    out.append("  ").append(Padded(static_cast<int64_t>(h), 2)).append(" aciertos: ").append(Padded(c, 7));
    if (bar > 0) out.append(" ").append(static_cast<size_t>(bar), '#');
    out += "\n";
  }
  int64_t learned = 0;
  std::string since;
  ReadLearnedCopy(learnedCopy, learned, since);
  out += "Aprendidas hasta ahora: " + std::to_string(learned);
  if (!since.empty()) out += " (desde " + since + ")";
  out += "\n";
  // Tenths of a percent, rounded: the sum of hits over 14 per entry.
  const int64_t tenths = entries == 0 ? 0 : (hitSum * 1000 + 7 * entries) / (14 * entries);
  out += "Camino recorrido hacia aprendidas: " + std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) +
         " %\n";
  return out;
}

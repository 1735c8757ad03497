#include "frame/batch.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "drill/study_log.h"
#include "platform/clock.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/process.h"
#include "store/exchange.h"
#include "store/history.h"
#include "store/vocab_file.h"

std::string Printable(std::string_view text, bool lines) {
  std::string out(text);
  for (char& c : out)
    if ((static_cast<uint8_t>(c) < 0x20 && !(lines && c == '\n')) || c == 0x7F) c = '?';
  return out;
}

namespace {

bool WriteOut(std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

int Fail(const std::string& message, int code = 1) {
  // Nothing more can be told when standard error itself fails.
  static_cast<void>(std::fprintf(stderr, "zorva: %s\n", Printable(message).c_str()));
  return code;
}

int NoVocabularyHere() {
  return Fail(std::string("no vocabulary here (") + file_names::Vocabulary + " is missing)");
}

std::string Plural(int32_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What each deck gave, on standard output; what became "?" on standard error.
std::string ImportReport(const CommandLineUse& use, const std::vector<DeckCounts>& counts) {
  std::string report;
  for (size_t i = 0; i < use.Files.size(); ++i) {
    const DeckCounts& c = counts[i];
    const std::string shown = Printable(ShownName(use, use.Files[i]));
    report += Plural(c.Imported, "entry", "entries") + " imported, " + std::to_string(c.AlreadyThere) +
              " already there from " + shown;
    if (c.Skipped > 0) report += "; " + std::to_string(c.Skipped) + " skipped (cloze notes or an empty side)";
    report += "\n";
    if (c.Lost > 0)
      static_cast<void>(std::fprintf(stderr, "zorva: %s:%d: \"%s\" is not in the code page; %s \"?\"\n", shown.c_str(),
                                     static_cast<int>(c.LostLine), c.LostChar.c_str(),
                                     Plural(c.Lost, "character became", "characters became").c_str()));
  }
  return report;
}

int Import(const CommandLineUse& use) {
  std::string error;
  const bool fresh = !IdentityOf(file_names::Vocabulary).Exists;
  if (!TryOpenVocabulary(true)) return Fail(std::string("cannot write ") + file_names::Vocabulary + " in this folder");
  std::vector<DeckToImport> decks;
  for (const std::string& file : use.Files) decks.push_back({file, ShownName(use, file)});
  DeckReading how;
  how.Fields = use.Fields;
  how.Strict = use.Strict;
  std::vector<DeckCounts> counts;
  // One pass over the decks, their entries appended as they come: a refusal
  // takes them off again.
  if (!ImportDecks(decks, how, counts, error)) {
    Close(VocabFile);
    // A vocabulary made for decks that were refused goes again. Kill before
    // that: the vocabulary a first start makes, nothing of the decks.
    if (fresh) {
      if (int err = RemoveFile(file_names::Vocabulary, true); err != 0)
        error += std::string("; the ") + file_names::Vocabulary + " made for it stays (error " + std::to_string(err) +
                 ")";
    }
    return Fail(error);
  }
  Close(VocabFile);
  const std::string report = ImportReport(use, counts);
  if (!WriteOut(report) || std::fflush(stdout) != 0) return Fail("cannot write to standard output");
  return 0;
}

// The name of the temporary file beside `target`: its own name and a suffix.
std::string TemporaryNameFor(const std::string& target) {
  size_t slash = target.find_last_of("/\\");
  return (slash == std::string::npos ? target : target.substr(slash + 1)) + ".zvtmp";
}

int OpenToRead() {
  if (!IdentityOf(file_names::Vocabulary).Exists) return NoVocabularyHere();
  if (int err = OpenVocabularyToRead(); err != 0)
    return Fail(std::string("cannot open ") + file_names::Vocabulary + " (error " + std::to_string(err) + ")");
  return 0;
}

// The program's own names in its folder: its files, their temporaries, the
// journal, the probes and the editor copies.
std::vector<std::string> OwnNames() {
  std::vector<std::string> names(file_names::Own.begin(), file_names::Own.end());
  for (const char* edited : file_names::Edited) names.push_back(std::string(edited) + file_names::EditorCopySuffix);
  return names;
}

int Export(const CommandLineUse& use) {
  const bool toStandardOutput = !use.ExportFile || *use.ExportFile == "-";
  // Before anything is opened: such a file may be the only record of what
  // it holds (ZVCOPIA.TXT of entries gone from ZORVA.DAT).
  if (!toStandardOutput && LeadsToAnyOf(*use.ExportFile, OwnNames()))
    return Fail(ShownName(use, *use.ExportFile) + ": one of Zorva's own files, which an export never replaces", 2);
  if (int refused = OpenToRead(); refused != 0) return refused;
  if (toStandardOutput) {
    process::BinaryStandardOutput();
    bool ok = true;
    ExportVocabulary([&](std::string_view block) { ok = ok && WriteOut(block); });
    Close(VocabFile);
    if (!ok || std::fflush(stdout) != 0) return Fail("cannot write to standard output");
    return 0;
  }
  const std::string& target = *use.ExportFile;
  // The file checked is the file replaced: one resolution for both.
  HeldFolder in;
  std::string leaf;
  const FileIdentity there = HoldFolderOf(target, in, leaf) == 0 ? IdentityIn(in, leaf) : FileIdentity{};
  if (there.Exists && (there == IdentityOf(VocabFile) || !FileExistsIn(in, leaf))) {
    Close(VocabFile);
    return Fail(ShownName(use, target) + ": not a file the export may replace");
  }
  const std::string temp = TemporaryNameFor(target);
  RemoveTemporaryBeside(target, temp);
  // Kill or power cut: the old FILE or the whole export, and at most the
  // temporary beside it, which the next export removes.
  Replacement out(std::move(in), leaf, target, temp);
  const auto write = [&](std::string_view block) { out.Write(block); };
  if (DeckFormatOf(target) == DeckFormat::Kvtml) ExportVocabularyKvtml(write);
  else ExportVocabulary(write);
  out.Commit();
  Close(VocabFile);
  return 0;
}

// Kill or power cut: the old FILE or the whole picture, and at most the
// temporary beside it, which the next one removes.
int WriteSvg(const std::string& target, const std::string& shown, const std::string& svg) {
  HeldFolder in;
  std::string leaf;
  const FileIdentity there = HoldFolderOf(target, in, leaf) == 0 ? IdentityIn(in, leaf) : FileIdentity{};
  // The picture never takes the place of one of the program's files.
  const bool ours = LeadsToAnyOf(target, OwnNames());
  if (ours || (there.Exists && !FileExistsIn(in, leaf))) return Fail(shown + ": not a file the picture may replace");
  const std::string temp = TemporaryNameFor(target);
  RemoveTemporaryBeside(target, temp);
  Replacement out(std::move(in), leaf, target, temp);
  out.Write(svg);
  out.Commit();
  return 0;
}

int Stats(const CommandLineUse& use) {
  if (int refused = OpenToRead(); refused != 0) return refused;
  std::string learned;
  if (!ReadWholeFile(file_names::LearnedCopy, learned)) learned.clear();
  std::string text = VocabularyStats(learned);
  // The entries in study, by hits and by their text as the log names them.
  FailureCounts inStudy;
  std::array<int64_t, LearnedHits> byHits{};
  int64_t entries = 0;
  ForEachEntryInStudy([&](const VocabRecord& rec) {
    inStudy.emplace(StudyLogEntry(rec.Line), 0);
    ++byHits[rec.Hits];
    ++entries;
  });
  StudyHistory history(std::move(inStudy));
  const bool hasLog = ReadStudyLog(history);
  const clock_service::Date d = clock_service::Today();
  const int32_t today = DayNumber(d.Year, d.Month, d.Day);
  text += hasLog ? HistoryText(history, today, entries, process::TextOutputIsUtf8()) : std::string(NoHistoryText);
  if (use.SvgFile) {
    const std::string svg = HistorySvg(history, hasLog, today, byHits);
    if (int refused = WriteSvg(*use.SvgFile, ShownName(use, *use.SvgFile), svg); refused != 0) {
      Close(VocabFile);
      return refused;
    }
  }
  Close(VocabFile);
  // The date of ZVCOPIA.TXT is the file's text, whatever stands there.
  if (!WriteOut(Printable(text, true)) || std::fflush(stdout) != 0) return Fail("cannot write to standard output");
  return 0;
}

}  // namespace

std::string ShownName(const CommandLineUse& use, const std::string& file) {
  const bool absolute = file.starts_with('/') || file.starts_with('\\') || (file.size() > 1 && file[1] == ':');
  if (!use.Directory || absolute) return file;
  std::string shown = *use.Directory;
  if (!shown.ends_with('/') && !shown.ends_with('\\')) shown += '/';
  return shown + file;
}

int RunNonInteractive(const CommandLineUse& use) {
  switch (use.What) {
    case CommandLineUse::Kind::Import:
      return Import(use);
    case CommandLineUse::Kind::Export:
      return Export(use);
    case CommandLineUse::Kind::Stats:
      return Stats(use);
    case CommandLineUse::Kind::Screen:
    case CommandLineUse::Kind::Plain:
      break;
  }
  return 0;
}

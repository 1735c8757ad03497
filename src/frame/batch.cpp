#include "frame/batch.h"

#include <cstdio>
#include <string_view>

#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/process.h"
#include "store/exchange.h"
#include "store/vocab_file.h"

namespace {

bool WriteOut(std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "zorva: %s\n", message.c_str());
  return 1;
}

int NoVocabularyHere() {
  return Fail(std::string("no vocabulary here (") + file_names::Vocabulary + " is missing)");
}

int Import(const CommandLineUse& use) {
  std::string error;
  const bool fresh = !IdentityOf(file_names::Vocabulary).Exists;
  if (!TryOpenVocabulary(true)) return Fail(std::string("cannot write ") + file_names::Vocabulary + " in this folder");
  std::vector<int32_t> counts;
  // One pass over the decks, their entries appended as they come: a refusal
  // takes them off again.
  if (!ImportDecks(use.Files, counts, error)) {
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
  std::string report;
  for (size_t i = 0; i < use.Files.size(); ++i)
    report += std::to_string(counts[i]) + (counts[i] == 1 ? " entry" : " entries") + " imported from " +
              use.Files[i] + "\n";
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

int Export(const CommandLineUse& use) {
  if (int refused = OpenToRead(); refused != 0) return refused;
  if (!use.ExportFile) {
    process::BinaryStandardOutput();
    bool ok = true;
    ExportVocabulary([&](std::string_view block) { ok = ok && WriteOut(block); });
    Close(VocabFile);
    if (!ok || std::fflush(stdout) != 0) return Fail("cannot write to standard output");
    return 0;
  }
  const std::string& target = *use.ExportFile;
  const FileIdentity there = IdentityOf(target);
  if (there.Exists && (there == IdentityOf(VocabFile) || !FileExists(target))) {
    Close(VocabFile);
    return Fail(target + ": not a file the export may replace");
  }
  const std::string temp = TemporaryNameFor(target);
  RemoveTemporaryBeside(target, temp);
  // Kill or power cut: the old FILE or the whole export, and at most the
  // temporary beside it, which the next export removes.
  Replacement out(target, temp);
  ExportVocabulary([&](std::string_view block) { out.Write(block); });
  out.Commit();
  Close(VocabFile);
  return 0;
}

int Stats() {
  if (int refused = OpenToRead(); refused != 0) return refused;
  std::string learned;
  if (!ReadWholeFile(file_names::LearnedCopy, learned)) learned.clear();
  const std::string text = VocabularyStats(learned);
  Close(VocabFile);
  if (!WriteOut(text) || std::fflush(stdout) != 0) return Fail("cannot write to standard output");
  return 0;
}

}  // namespace

int RunNonInteractive(const CommandLineUse& use) {
  switch (use.What) {
    case CommandLineUse::Kind::Import:
      return Import(use);
    case CommandLineUse::Kind::Export:
      return Export(use);
    case CommandLineUse::Kind::Stats:
      return Stats();
    case CommandLineUse::Kind::Screen:
    case CommandLineUse::Kind::Plain:
      break;
  }
  return 0;
}

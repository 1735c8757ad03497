#include "store/import.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "external/editor_copy.h"
#include "frame/file_names.h"
#include "platform/files.h"
#include "store/vocab_file.h"
#include "text/new_vocab_text.h"
#include "text/text_decoder.h"
#include "text/normalize.h"

namespace {

constexpr int32_t BlockRecords = 4096;  // 1 MB of new entries per write

// `line` is in code page 850 already; the sides are split where the line as
// read had its first ">".
VocabRecord EntryFrom(const NewVocabLine& line) {
  ShortText joined = TrimSpaces(line.Text.Sub(0, line.Separator));
  joined.Append(std::string_view(" > "));
  joined.Append(TrimSpaces(line.Text.Sub(line.Separator + 1)));
  VocabRecord rec;
  // A fresh text, so that the bytes past the end are zero on disk.
  rec.Line = ShortText(joined.View());
  rec.Hits = 0;
  return rec;
}

// What an import in progress has promised: ZORVA.DAT (that very file) held
// `Length` bytes before it, and the import is complete once ZVNUEVO.TXT is
// the template file made for it.
struct Journal {
  int64_t Length = 0;
  FileIdentity Vocabulary;
  FileIdentity Template;
};

constexpr const char* JournalTag = "ZORVA-IMPORT-1";

std::string JournalText(const Journal& j) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s %" PRId64 " %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64 "\n", JournalTag,
                j.Length, j.Vocabulary.Device, j.Vocabulary.Node, j.Template.Device, j.Template.Node);
  return buf;
}

bool ParseJournal(const std::string& text, Journal& j) {
  char tag[32] = {};
  char end = 0;
  int got = std::sscanf(text.c_str(), "%31s %" SCNd64 " %" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNu64 "%c", tag,
                        &j.Length, &j.Vocabulary.Device, &j.Vocabulary.Node, &j.Template.Device, &j.Template.Node,
                        &end);
  j.Vocabulary.Exists = j.Template.Exists = true;
  return got == 7 && end == '\n' && std::string_view(tag) == JournalTag && j.Length >= 0;
}

// The journal goes to the disk before the first entry is appended, and
// comes off it once ZVNUEVO.TXT has taken its template.
class ImportJournal {
 public:
  bool Written() const { return written_; }

  void Begin(int32_t records, Replacement& reset) {
    journal_.Length = static_cast<int64_t>(records) * static_cast<int64_t>(sizeof(VocabRecord));
    journal_.Vocabulary = IdentityOf(VocabFile);
    journal_.Template = reset.Identity();
    int err = WriteNewFile(file_names::ImportJournal, JournalText(journal_), true);
    if (err != 0) RunError(err, std::string("create ") + file_names::ImportJournal);
    written_ = true;
  }

  // The appended entries come off again; should that fail, the journal
  // stays and the next start does it.
  void RollBack() noexcept {
    try {
      Truncate(VocabFile, journal_.Length);
      Flush(VocabFile);
      RemoveFile(file_names::ImportJournal, true);
    } catch (const RuntimeError&) {
    }
  }

  void End() { RemoveFile(file_names::ImportJournal, true); }

 private:
  Journal journal_;
  bool written_ = false;
};

}  // namespace

// All or nothing: the template is written beside ZVNUEVO.TXT first (which
// proves the file may be replaced before ZORVA.DAT is touched), the journal
// is flushed, the entries are appended and flushed, and then the template
// takes the name ZVNUEVO.TXT, which completes the import. Kill or power cut
// at any moment: at the next start each line is in ZORVA.DAT once, or not
// at all and still in ZVNUEVO.TXT (RecoverInterruptedImport).
namespace {

// ZVNUEVO.TXT after an import: two empty lines and the template line.
std::string ResetText() { return "\r\n\r\n" + std::string(NewVocabTemplateLine) + "\r\n"; }

}  // namespace

void ImportNewVocabulary() {
  // Words a stand-in editor saved after its command had returned come in too.
  TakeBackEditorCopy(file_names::NewVocabulary);

  Replacement reset(file_names::NewVocabulary, file_names::NewVocabularyTemp);
  reset.WriteLine("");
  reset.WriteLine("");
  reset.WriteLine(NewVocabTemplateLine);

  TextFile in;
  // Only a missing file is reset unread: one that is there but cannot be
  // read now may hold the learner's lines.
  if (int err = TryOpenRead(in, file_names::NewVocabulary); err != 0) {
    if (err != dos_error::FileNotFound) RunError(err, std::string("open ") + file_names::NewVocabulary);
    reset.Commit();
    return;
  }
  const int32_t start = FileSize(VocabFile);
  Seek(VocabFile, start);
  ImportJournal journal;
  std::vector<VocabRecord> block;
  block.reserve(BlockRecords);
  auto append = [&] {
    if (block.empty()) return;
    if (!journal.Written()) journal.Begin(start, reset);
    WriteRecords(VocabFile, block.data(), static_cast<int32_t>(block.size()));
    block.clear();
  };
  try {
    // Read once: each line's encoding is decided as it comes.
    TextDecoder decoder(NewVocabLineBytes);
    auto take = [&] {
      for (DecodedLine raw; decoder.Next(raw);) {
        if (IsTemplateLine(raw.Bytes)) continue;
        NewVocabLine line = ConvertNewVocabLine(raw.Bytes, raw.Utf8);
        if (line.Separator == std::string_view::npos) continue;
        block.push_back(EntryFrom(line));
        if (block.size() == static_cast<size_t>(BlockRecords)) append();
      }
    };
    for (std::string_view chunk = ReadChunk(in); !chunk.empty(); chunk = ReadChunk(in)) {
      decoder.Feed(chunk);
      take();
    }
    decoder.Finish();
    take();
    append();
    Close(in);
    // The entries are on the disk before the lines that made them are gone.
    if (journal.Written()) Flush(VocabFile);
    // A file that holds the template and nothing else already is what the
    // reset would make of it: it stays (the temporary goes with `reset`).
    std::string now;
    if (journal.Written() || !ReadWholeFile(file_names::NewVocabulary, now) || now != ResetText()) reset.Commit();
  } catch (...) {
    if (journal.Written() && !reset.Committed()) journal.RollBack();
    throw;
  }
  if (journal.Written()) journal.End();
}

void RecoverInterruptedImport() {
  std::string text;
  if (!ReadWholeFile(file_names::ImportJournal, text)) return;
  Journal j;
  // A journal cut short was never followed by any entry.
  if (ParseJournal(text, j) && !(IdentityOf(file_names::NewVocabulary) == j.Template) &&
      IdentityOf(VocabFile) == j.Vocabulary && FileBytes(VocabFile) > j.Length) {
    // ZVNUEVO.TXT still holds the lines: the entries made of them come off
    // and are imported once more.
    Truncate(VocabFile, j.Length);
    Flush(VocabFile);
  }
  RemoveFile(file_names::ImportJournal, true);
}

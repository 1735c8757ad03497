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
#include "text/normalize.h"

namespace {

constexpr int32_t BlockRecords = 4096;  // 1 MB of new entries per write

// `line` is in code page 850 already; the sides are split where the line as
// read had its first ">".
VocabRecord EntryFrom(const NewVocabLine& line) {
  VocabRecord rec;
  rec.Line = EntryLine(line.Text.Sub(0, line.Separator), line.Text.Sub(line.Separator + 1));
  rec.Hits = 0;
  return rec;
}

// How much of a line the look at the encoding reads: more than any line the
// import keeps, far less than a file of one endless line.
constexpr size_t ScannedLineBytes = 64 * 1024;

// Whether ZVNUEVO.TXT is read as UTF-8 shows only once all of it has been
// seen, so it is read once for that and once for its lines.
bool ReadsAsUtf8(TextFile& in) {
  NewVocabScan scan;
  while (!AtEnd(in)) ScanNewVocabLine(scan, ReadLine(in, ScannedLineBytes));
  return ReadAsUtf8(scan);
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

// A journal of entries whose import completes when the journal goes names
// no template: no file is ever node 0.
constexpr FileIdentity NoTemplate{0, 0, true};

}  // namespace

EntryAppender::EntryAppender(Replacement* completion)
    : completion_(completion), start_(FileSize(VocabFile)) {
  Seek(VocabFile, start_);
  block_.reserve(BlockRecords);
}

void EntryAppender::Add(const VocabRecord& record) { Next() = record; }

VocabRecord& EntryAppender::Next() {
  if (block_.size() == static_cast<size_t>(BlockRecords)) WriteBlock();
  ++count_;
  return block_.emplace_back();
}

// The journal goes to the disk before the first entry is appended.
void EntryAppender::WriteBlock() {
  if (block_.empty()) return;
  if (!begun_) {
    Journal j;
    j.Length = static_cast<int64_t>(start_) * static_cast<int64_t>(sizeof(VocabRecord));
    j.Vocabulary = IdentityOf(VocabFile);
    j.Template = completion_ ? completion_->Identity() : NoTemplate;
    int err = WriteNewFile(file_names::ImportJournal, JournalText(j), true);
    if (err != 0) RunError(err, std::string("create ") + file_names::ImportJournal);
    begun_ = true;
  }
  const int32_t at = FilePos(VocabFile);
  WriteRecords(VocabFile, block_.data(), static_cast<int32_t>(block_.size()));
  // The disk starts on the block while the next one is made, so that the
  // flush at the end has less to wait for.
  StartWriteback(VocabFile, at, static_cast<int32_t>(block_.size()));
  block_.clear();
}

void EntryAppender::Flush() {
  WriteBlock();
  if (begun_) ::Flush(VocabFile);
}

void EntryAppender::RollBack() noexcept {
  if (!begun_) return;
  try {
    Truncate(VocabFile, static_cast<int64_t>(start_) * static_cast<int64_t>(sizeof(VocabRecord)));
    ::Flush(VocabFile);
    RemoveFile(file_names::ImportJournal, true);
  } catch (const RuntimeError&) {
  }
}

void EntryAppender::Complete() {
  if (begun_) RemoveFile(file_names::ImportJournal, true);
}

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
  const bool utf8 = ReadsAsUtf8(in);
  if (int err = TryOpenRead(in, file_names::NewVocabulary); err != 0)
    RunError(err, std::string("open ") + file_names::NewVocabulary);
  EntryAppender entries(&reset);
  try {
    while (!AtEnd(in)) {
      const std::string raw = ReadLine(in, NewVocabLineBytes);
      if (IsTemplateLine(raw)) continue;
      NewVocabLine line = ConvertNewVocabLine(raw, utf8);
      if (line.Separator == std::string_view::npos) continue;
      entries.Add(EntryFrom(line));
    }
    Close(in);
    // The entries are on the disk before the lines that made them are gone.
    entries.Flush();
    // A file that holds the template and nothing else already is what the
    // reset would make of it: it stays (the temporary goes with `reset`).
    std::string now;
    if (entries.Begun() || !ReadWholeFile(file_names::NewVocabulary, now) || now != ResetText()) reset.Commit();
  } catch (...) {
    if (!reset.Committed()) entries.RollBack();
    throw;
  }
  entries.Complete();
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

#include "store/import.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <cstring>
#include <string>
#include <vector>

#include "external/editor_copy.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "store/journal.h"
#include "store/vocab_file.h"
#include "platform/cp850.h"
#include "text/ascii_runs.h"
#include "text/codepage.h"
#include "text/deck.h"
#include "text/learned_copy.h"
#include "text/new_vocab_text.h"
#include "text/text_decoder.h"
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

// Appends `count` records where ZORVA.DAT stands; the disk starts on them
// while the next block is made, so that the flush at the end has less to
// wait for. Kill or power cut: any part of them, which the journal written
// before undoes at the next start.
void AppendBlock(const VocabRecord* records, int32_t count) {
  const int32_t at = FilePos(VocabFile);
  WriteRecords(VocabFile, records, count);
  StartWriteback(VocabFile, at, count);
}

// The records an import makes of ZVNUEVO.TXT as it stands, in file order:
// the import appends them, and a start after a stop compares them with the
// end of ZORVA.DAT.
class NewVocabRecords {
 public:
  // 0, or the error of opening the file (2 when there is none).
  int Open() { return Rewind(); }
  // Back to the first line.
  int Rewind() {
    decoder_ = TextDecoder(NewVocabLineBytes);
    ended_ = false;
    bytes_ = Fnv1a64();
    return TryOpenRead(in_, file_names::NewVocabulary);
  }

  // The next records, up to BlockRecords of them; an empty block at the end.
  const std::vector<VocabRecord>& Next() {
    block_.clear();
    while (block_.size() < static_cast<size_t>(BlockRecords)) {
      DecodedLine raw;
      if (!decoder_.Next(raw)) {
        if (ended_) break;
        // Each line's encoding is decided as it comes.
        const std::string_view chunk = ReadChunk(in_);
        bytes_.Add(chunk);
        if (chunk.empty()) {
          decoder_.Finish();
          ended_ = true;
        } else {
          decoder_.Feed(chunk);
        }
        continue;
      }
      if (IsTemplateLine(raw.Bytes)) continue;
      NewVocabLine line = ConvertNewVocabLine(raw.Bytes, raw.Utf8);
      if (line.Separator == std::string_view::npos) continue;
      block_.push_back(EntryFrom(line));
    }
    return block_;
  }

  void Close() { ::Close(in_); }
  // Of the file's bytes read so far.
  uint64_t Digest() const { return bytes_.Value(); }

 private:
  TextFile in_;
  Fnv1a64 bytes_;
  TextDecoder decoder_{NewVocabLineBytes};
  bool ended_ = false;
  std::vector<VocabRecord> block_;
};

int64_t BytesBefore(int32_t records) { return static_cast<int64_t>(records) * static_cast<int64_t>(sizeof(VocabRecord)); }

static_assert(sizeof(VocabRecord) == JournalRecordBytes);

// Of a record as it is on the disk: its length byte, its text and its
// count; the bytes past the text carry no meaning.
uint64_t RecordDigest(const char* r) {
  Fnv1a64 digest;
  digest.Add(std::string_view(r, 1 + static_cast<uint8_t>(r[0])));
  digest.Add(std::string_view(r + sizeof(VocabRecord) - 1, 1));
  return digest.Value();
}

// The folder ZORVA.DAT lies in, where its journal lives.
HeldFolder VocabularyFolder() {
  HeldFolder folder;
  std::string leaf;
  if (int err = HoldFolderOf(VocabFile.Name, folder, leaf); err != 0)
    RunError(err, std::string("open ") + file_names::Vocabulary);
  return folder;
}

// The journal of the import now running: on the disk, its folder flushed,
// before the first entry is appended; it goes once the import is complete.
// Kill or power cut: no journal and nothing appended, or the journal whole.
class ImportJournal {
 public:
  bool Written() const { return written_; }
  int64_t Length() const { return length_; }

  // ZORVA.DAT holds `records` records; `first` is the first one to go after them.
  void Begin(int32_t records, const VocabRecord& first) {
    folder_ = VocabularyFolder();
    ImportJournalText j;
    j.Length = length_ = BytesBefore(records);
    char before[sizeof(VocabRecord)];
    if (ReadBytesAt(VocabFile, length_ - static_cast<int64_t>(sizeof before), before, sizeof before) !=
        static_cast<int64_t>(sizeof before))
      RunError(dos_error::ShortRead, std::string("read ") + file_names::Vocabulary);
    j.Before = RecordDigest(before);
    j.First.assign(reinterpret_cast<const char*>(&first), sizeof first);
    text_ = JournalText(j);
    if (int err = WriteOwnFile(folder_, file_names::ImportJournal, text_, name_); err != 0)
      RunError(err, std::string("create ") + file_names::ImportJournal);
    written_ = true;
  }

  // Every entry is on the disk: from now on a stop keeps them, and the
  // lines they came from are no longer to be imported. Kill or power cut:
  // the part whole, or torn and not counted.
  void AllIn(uint64_t newVocabDigest) {
    if (int err = AppendOwnFile(folder_, name_, JournalAllInText(text_, newVocabDigest)); err != 0)
      RunError(err == NotOurs ? dos_error::AccessDenied : err, std::string("write ") + file_names::ImportJournal);
  }

  // The import is complete once the journal is gone from the disk.
  void End() { Remove(folder_, name_); }

  // The entries appended come off again; should that fail, the journal
  // stays and the next start does it.
  void RollBack() noexcept {
    try {
      Truncate(VocabFile, length_);
      Flush(VocabFile);
      End();
    } catch (const RuntimeError&) {
    }
  }

  static void Remove(const HeldFolder& folder, const std::string& name) {
    int err = RemoveOwnFile(folder, name);
    if (err == NotOurs) err = dos_error::AccessDenied;
    if (err != 0) RunError(err, std::string("erase ") + file_names::ImportJournal);
  }

 private:
  HeldFolder folder_;
  std::string name_, text_;
  int64_t length_ = 0;
  bool written_ = false;
};

}  // namespace

// All or nothing: the template is written beside ZVNUEVO.TXT first (which
// proves the file may be replaced before ZORVA.DAT is touched), the journal
// is flushed, the entries are appended and flushed, the journal is told
// that all of them are in, the template takes the name ZVNUEVO.TXT, and the
// journal goes. Kill or power cut at any moment: at the next start each line
// is in ZORVA.DAT once, or not at all and still in ZVNUEVO.TXT
// (RecoverInterruptedImport).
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

  NewVocabRecords source;
  // Only a missing file is reset unread: one that is there but cannot be
  // read now may hold the learner's lines.
  if (int err = source.Open(); err != 0) {
    if (err != dos_error::FileNotFound) RunError(err, std::string("open ") + file_names::NewVocabulary);
    reset.Commit();
    return;
  }
  // The file is decoded once, its entries kept packed (length, text, hits)
  // until they are appended.
  std::string packed;
  for (const auto* block = &source.Next(); !block->empty(); block = &source.Next()) {
    for (const VocabRecord& r : *block) {
      const char* bytes = reinterpret_cast<const char*>(&r);
      packed.append(bytes, 1 + static_cast<uint8_t>(bytes[0]));
      packed.push_back(static_cast<char>(r.Hits));
    }
  }
  const uint64_t readDigest = source.Digest();
  source.Close();

  const int32_t start = FileSize(VocabFile);
  Seek(VocabFile, start);
  ImportJournal journal;
  try {
    if (!packed.empty()) {
      std::vector<VocabRecord> block;
      block.reserve(BlockRecords);
      for (size_t at = 0; at < packed.size();) {
        block.clear();
        while (block.size() < static_cast<size_t>(BlockRecords) && at < packed.size()) {
          // A fresh record, so that the bytes past the text are zero on disk.
          VocabRecord& r = block.emplace_back();
          const size_t length = static_cast<uint8_t>(packed[at]);
          std::memcpy(reinterpret_cast<char*>(&r), packed.data() + at, 1 + length);
          r.Hits = static_cast<uint8_t>(packed[at + 1 + length]);
          at += 2 + length;
        }
        if (!journal.Written()) journal.Begin(start, block.front());
        AppendBlock(block.data(), static_cast<int32_t>(block.size()));
      }
      // The entries are on the disk before the lines that made them are gone.
      Flush(VocabFile);
      journal.AllIn(readDigest);
    }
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

void KnownEntries::AddVocabulary(int32_t records) {
  if (records <= 1) return;
  ForEachRecords(VocabFile, 1, records - 1, [&](const char* block, int32_t, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      const char* r = block + static_cast<size_t>(i) * sizeof(VocabRecord);
      Add(std::string_view(r + 1, static_cast<uint8_t>(r[0])));
    }
  });
}

void KnownEntries::AddLearnedCopy() {
  std::string bytes;
  if (!ReadWholeFile(file_names::LearnedCopy, bytes)) return;
  // Its lines are entries in Windows-1252, as the study loop appended them.
  ForEachLearnedLine(bytes, [&](std::string_view line) { Add(AnsiToOem(ShortText(line))); });
}

namespace {

// Of an entry's text, eight bytes a step: std::hash spent more on these
// short texts than the rest of the table did.
uint64_t TextHash(std::string_view text) {
  constexpr uint64_t Mul = 0x9E3779B97F4A7C15ull;
  uint64_t h = text.size() * Mul;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    h ^= ascii_runs::Load(text.data() + i);
    h *= Mul;
    h ^= h >> 29;
  }
  uint64_t tail = 0;
  if (i < text.size()) std::memcpy(&tail, text.data() + i, text.size() - i);
  h ^= tail;
  h *= Mul;
  h ^= h >> 32;
  return h;
}

}  // namespace

bool KnownEntries::Add(std::string_view text) {
  const auto hash = static_cast<size_t>(TextHash(text));
  const auto tag = static_cast<uint32_t>(hash);
  const size_t mask = slots_.size() - 1;
  size_t at = hash & mask;
  for (; slots_[at].Index != 0; at = (at + 1) & mask)
    if (slots_[at].Hash == tag && texts_[slots_[at].Index - 1] == text) return false;
  if (BlockBytes - used_ < text.size()) {
    // Left unset: make_unique would clear a megabyte that is written over.
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(BlockBytes));
    used_ = 0;
  }
  char* kept = blocks_.back().get() + used_;
  std::memcpy(kept, text.data(), text.size());
  used_ += text.size();
  texts_.emplace_back(kept, text.size());
  slots_[at] = {tag, static_cast<uint32_t>(texts_.size())};
  // At most half full, so that a search ends soon.
  if (texts_.size() * 2 > slots_.size()) Grow();
  return true;
}

void KnownEntries::Grow() {
  std::vector<Slot> fresh(slots_.size() * 2);
  const size_t mask = fresh.size() - 1;
  // The 32 low bits kept in each slot place it anew (a table of 32-bit
  // indexes never has more slots): no text is hashed again.
  for (const Slot& slot : slots_) {
    if (slot.Index == 0) continue;
    size_t at = slot.Hash & mask;
    while (fresh[at].Index != 0) at = (at + 1) & mask;
    fresh[at] = slot;
  }
  slots_.swap(fresh);
}

namespace {

// The records of one deck as its kind has them.
bool ReadAnyDeck(const std::string& file, std::string_view bytes, const FieldChoice& fields,
                 const std::function<void(const DeckRecord&)>& take, int32_t& skipped, DeckError& why) {
  switch (DeckFormatOf(file)) {
    case DeckFormat::Package:
      return ReadPackageDeck(bytes, fields, take, skipped, why);
    case DeckFormat::Kvtml:
      return ReadKvtmlDeck(bytes, fields, take, skipped, why);
    case DeckFormat::Text:
      break;
  }
  return ReadDeck(bytes, take, why);
}

}  // namespace

bool ReadDeckEntries(const std::string& file, const std::string& shown, const DeckReading& how,
                     const std::function<VocabRecord&()>& slot, DeckCounts& counts, std::string& error) {
  std::string bytes;
  // The deck looked at is the deck read: one resolution for both.
  HeldFolder in;
  std::string leaf;
  const bool held = HoldFolderOf(file, in, leaf) == 0;
  if (!held || !FileExistsIn(in, leaf)) {
    error = shown + (held && IdentityIn(in, leaf).Exists ? ": not a regular file" : ": no such file");
    return false;
  }
  if (!ReadWholeFileIn(in, leaf, bytes)) {
    error = shown + ": cannot be read";
    return false;
  }
  DeckError why;
  VocabRecord rec;
  LostCharacters lost;
  bool refused = false;
  auto take = [&](const DeckRecord& r) {
    if (refused) return;
    const int32_t before = lost.Count;
    EntryLineFromUtf8(r.Word, r.Translations, rec.Line, &lost);
    if (lost.Count > before) {
      if (counts.Lost == 0) {
        counts.LostLine = r.Line;
        counts.LostChar.clear();
        AppendUtf8(counts.LostChar, lost.First);
      }
      counts.Lost += lost.Count - before;
      lost.Count = before;
      if (how.Strict) {
        why = {r.Line, "\"" + counts.LostChar + "\" is not in the code page (refused by --strict)"};
        refused = true;
        return;
      }
    }
    rec.Hits = r.Hits.value_or(0);
    if (how.Known && !how.Known->Add(rec.Line)) {
      ++counts.AlreadyThere;
      return;
    }
    slot() = rec;
    ++counts.Imported;
  };
  if (!ReadAnyDeck(file, bytes, how.Fields, take, counts.Skipped, why) || refused) {
    error = DeckMessage(shown, why);
    return false;
  }
  return true;
}

class DeckAppender::Journal : public ImportJournal {};

// The block is made once: each record handed out is filled in whole, so a
// slot is used again as it is.
DeckAppender::DeckAppender(const std::vector<std::string>& /*decks: not read again after a stop*/)
    : start_(FileSize(VocabFile)), block_(BlockRecords), journal_(std::make_unique<Journal>()) {
  Seek(VocabFile, start_);
}

bool DeckAppender::Begun() const { return begun_; }

VocabRecord& DeckAppender::Next() {
  if (used_ == BlockRecords) WriteBlock();
  ++count_;
  return block_[static_cast<size_t>(used_++)];
}

// The journal goes to the disk before the first block.
void DeckAppender::WriteBlock() {
  if (used_ == 0) return;
  if (!begun_) {
    journal_->Begin(start_, block_.front());
    begun_ = true;
  }
  AppendBlock(block_.data(), used_);
  used_ = 0;
}

void DeckAppender::Flush() {
  WriteBlock();
  if (begun_) ::Flush(VocabFile);
}

void DeckAppender::RollBack() noexcept {
  used_ = 0;
  if (begun_) journal_->RollBack();
}

// Kill or power cut before the journal is gone from the disk: the entries
// come off again at the next start, and the import did not happen.
void DeckAppender::Complete() {
  if (begun_) journal_->End();
}

DeckAppender::~DeckAppender() = default;

namespace {

constexpr int64_t SectorBytes = 512;

// Whether the journal was written for ZORVA.DAT as it stands: its length
// within the file, the record before it as it was, and the bytes after it,
// as far as there are any of the first record, that record's, sector by
// sector, or zeros (a sector a power cut kept from the disk).
bool Matches(const ImportJournalText& j) {
  const int64_t record = static_cast<int64_t>(sizeof(VocabRecord));
  if (j.Length < record || j.Length % record != 0 || j.First.size() != sizeof(VocabRecord)) return false;
  const int64_t bytes = FileBytes(VocabFile);
  if (bytes < j.Length) return false;
  char before[sizeof(VocabRecord)];
  if (ReadBytesAt(VocabFile, j.Length - record, before, sizeof before) != record) return false;
  if (RecordDigest(before) != j.Before) return false;
  std::string after(static_cast<size_t>(std::min(bytes - j.Length, record)), '\0');
  if (ReadBytesAt(VocabFile, j.Length, after.data(), after.size()) != static_cast<int64_t>(after.size())) return false;
  for (size_t at = 0; at < after.size();) {
    const int64_t offset = j.Length + static_cast<int64_t>(at);
    const size_t n = std::min(after.size() - at, static_cast<size_t>(SectorBytes - offset % SectorBytes));
    const std::string_view got(after.data() + at, n);
    if (got != std::string_view(j.First).substr(at, n) && got.find_first_not_of('\0') != std::string_view::npos)
      return false;
    at += n;
  }
  return true;
}

// All entries of an import of ZVNUEVO.TXT are in, but its reset may not be
// done. A ZVNUEVO.TXT still as the import read it takes its template now;
// one that begins with the template was reset and is kept, as are the
// entries. One changed otherwise is the learner's file edited before its
// reset: false, and the entries come off so that it is imported whole once.
bool SettleNewVocabulary(uint64_t readDigest) {
  TextFile in;
  if (int err = TryOpenRead(in, file_names::NewVocabulary); err != 0) {
    if (err == dos_error::FileNotFound) return true;
    RunError(err, std::string("open ") + file_names::NewVocabulary);
  }
  const std::string reset = ResetText();
  Fnv1a64 digest;
  std::string start;
  for (std::string_view chunk = ReadChunk(in); !chunk.empty(); chunk = ReadChunk(in)) {
    digest.Add(chunk);
    if (start.size() < reset.size()) start.append(chunk.substr(0, reset.size() - start.size()));
  }
  Close(in);
  if (digest.Value() == readDigest) {
    Replacement fresh(file_names::NewVocabulary, file_names::NewVocabularyTemp);
    fresh.Write(reset);
    fresh.Commit();
    return true;
  }
  return start == reset;
}

}  // namespace

// The journal is the truth: one of the learner's own that is whole and was
// written for this vocabulary has its import undone (or, once told that all
// entries are in, finished); any other changes no byte and is set aside.
// Another user's file in its place is no journal of ours and is left alone.
void RecoverInterruptedImport() {
  const HeldFolder folder = VocabularyFolder();
  std::vector<std::string> journals;
  if (int err = OwnFilesNamed(folder, file_names::ImportJournal, journals); err != 0)
    RunError(err, std::string("open ") + file_names::ImportJournal);
  for (const std::string& name : journals) {
    std::string text;
    const int err = ReadOwnFile(folder, name, text);
    if (err == NotOurs || err == dos_error::FileNotFound) continue;
    if (err != 0) RunError(err, std::string("read ") + file_names::ImportJournal);
    const std::optional<ImportJournalText> j = ParseJournal(text);
    if (!j || !Matches(*j)) {
      if (int aside = SetOwnAside(folder, name, file_names::ImportJournalAside); aside != 0)
        RunError(aside, std::string("rename ") + file_names::ImportJournal);
      continue;
    }
    if ((!j->AllIn || !SettleNewVocabulary(j->NewVocabDigest)) && FileBytes(VocabFile) > j->Length) {
      // Kill or power cut: cut or not, and the journal stays until the cut
      // is on the disk.
      Truncate(VocabFile, j->Length);
      Flush(VocabFile);
    }
    ImportJournal::Remove(folder, name);
  }
}

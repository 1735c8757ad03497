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

// The journal goes, and its folder is flushed: until then a start would
// act on it again.
void RemoveJournal() {
  if (int err = RemoveFile(file_names::ImportJournal, true); err != 0)
    RunError(err, std::string("erase ") + file_names::ImportJournal);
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

 private:
  TextFile in_;
  TextDecoder decoder_{NewVocabLineBytes};
  bool ended_ = false;
  std::vector<VocabRecord> block_;
};

std::string_view BytesOf(const std::vector<VocabRecord>& block, size_t count) {
  return std::string_view(reinterpret_cast<const char*>(block.data()), count * sizeof(VocabRecord));
}

// The journal's digest of records as they are on the disk: of each, the
// length byte, the text and the count. The zeros past the text are left
// out, which keeps the digest cheap; nothing is cut on the digest alone.
void AddToDigest(Fnv1a64& digest, std::string_view records) {
  constexpr size_t Size = sizeof(VocabRecord);
  for (size_t at = 0; at + Size <= records.size(); at += Size) {
    const char* r = records.data() + at;
    digest.Add(std::string_view(r, 1 + static_cast<uint8_t>(r[0])));
    digest.Add(std::string_view(r + Size - 1, 1));
  }
}

int64_t BytesBefore(int32_t records) { return static_cast<int64_t>(records) * static_cast<int64_t>(sizeof(VocabRecord)); }

// The journal is on the disk, its folder flushed, before the first entry is
// appended. Kill or power cut: no journal and nothing appended, or the
// journal whole (a torn one proves nothing and is set aside).
void WriteJournal(const ImportJournalText& what) {
  int err = WriteNewFile(file_names::ImportJournal, JournalText(what), true);
  if (err != 0) RunError(err, std::string("create ") + file_names::ImportJournal);
}

// The entries appended past `length` come off again; should that fail, the
// journal stays and the next start does it.
void UndoAppend(int64_t length) noexcept {
  try {
    Truncate(VocabFile, length);
    Flush(VocabFile);
    RemoveJournal();
  } catch (const RuntimeError&) {
  }
}

// The journal goes to the disk before the first entry is appended, and
// comes off it once ZVNUEVO.TXT has taken its template.
class ImportJournal {
 public:
  bool Written() const { return written_; }

  void Begin(int32_t records, const ImportJournalText& what) {
    journal_ = what;
    journal_.Length = BytesBefore(records);
    WriteJournal(journal_);
    written_ = true;
  }

  void RollBack() noexcept { UndoAppend(journal_.Length); }

  void End() { RemoveJournal(); }

 private:
  ImportJournalText journal_;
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

  NewVocabRecords source;
  // Only a missing file is reset unread: one that is there but cannot be
  // read now may hold the learner's lines.
  if (int err = source.Open(); err != 0) {
    if (err != dos_error::FileNotFound) RunError(err, std::string("open ") + file_names::NewVocabulary);
    reset.Commit();
    return;
  }
  // What will be appended, for the journal, before anything is; the file is
  // decoded once, its entries kept packed (length, text, hits) meanwhile.
  ImportJournalText what;
  Fnv1a64 digest;
  std::string packed;
  for (const auto* block = &source.Next(); !block->empty(); block = &source.Next()) {
    what.Records += static_cast<int64_t>(block->size());
    AddToDigest(digest, BytesOf(*block, block->size()));
    for (const VocabRecord& r : *block) {
      const char* bytes = reinterpret_cast<const char*>(&r);
      packed.append(bytes, 1 + static_cast<uint8_t>(bytes[0]));
      packed.push_back(static_cast<char>(r.Hits));
    }
  }
  what.Digest = digest.Value();
  source.Close();

  const int32_t start = FileSize(VocabFile);
  Seek(VocabFile, start);
  ImportJournal journal;
  try {
    if (what.Records > 0) {
      journal.Begin(start, what);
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
        AppendBlock(block.data(), static_cast<int32_t>(block.size()));
      }
      // The entries are on the disk before the lines that made them are gone.
      Flush(VocabFile);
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

bool KnownEntries::Add(std::string_view text) {
  const size_t hash = std::hash<std::string_view>{}(text);
  const auto tag = static_cast<uint32_t>(hash);
  const size_t mask = slots_.size() - 1;
  size_t at = hash & mask;
  for (; slots_[at].Index != 0; at = (at + 1) & mask)
    if (slots_[at].Hash == tag && texts_[slots_[at].Index - 1] == text) return false;
  if (BlockBytes - used_ < text.size()) {
    blocks_.push_back(std::make_unique<char[]>(BlockBytes));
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
  for (uint32_t i = 0; i < texts_.size(); ++i) {
    const size_t hash = std::hash<std::string_view>{}(texts_[i]);
    size_t at = hash & mask;
    while (fresh[at].Index != 0) at = (at + 1) & mask;
    fresh[at] = {static_cast<uint32_t>(hash), i + 1};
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
  if (!FileExists(file)) {
    error = shown + (IdentityOf(file).Exists ? ": not a regular file" : ": no such file");
    return false;
  }
  if (!ReadWholeFile(file, bytes)) {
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

// The block is made once: each record handed out is filled in whole, so a
// slot is used again as it is.
DeckAppender::DeckAppender(std::vector<std::string> decks)
    : decks_(std::move(decks)), start_(FileSize(VocabFile)), block_(BlockRecords) {
  Seek(VocabFile, start_);
}

bool DeckAppender::Begun() const { return begun_; }

VocabRecord& DeckAppender::Next() {
  if (used_ == BlockRecords) WriteBlock();
  ++count_;
  return block_[static_cast<size_t>(used_++)];
}

// The journal goes to the disk before the first block: it names the decks,
// whose entries a start after a stop reads again to tell them from others.
void DeckAppender::WriteBlock() {
  if (used_ == 0) return;
  if (!begun_) {
    ImportJournalText what;
    what.Length = BytesBefore(start_);
    what.Decks = decks_;
    WriteJournal(what);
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
  if (begun_) UndoAppend(BytesBefore(start_));
}

// Kill or power cut before the journal is gone from the disk: the entries
// come off again at the next start, and the import did not happen.
void DeckAppender::Complete() {
  if (begun_) RemoveJournal();
}

namespace {

constexpr int64_t SectorBytes = 512;

// A journal that proves nothing is kept for a person to look at, under a
// name nothing reads, and the start goes on.
void SetJournalAside() { SetAside(file_names::ImportJournal, file_names::ImportJournalAside); }

// What the end of ZORVA.DAT past the journal's length is.
enum class Tail { ImportsLines, ImportsWholeAppend, Other };

// The end of ZORVA.DAT, `tail` bytes from `length` on, against records
// handed in order a block at a time: each 512-byte sector of the end must
// equal those records there or be all zeros (a sector a power cut kept from
// the disk). Proved once the records reach to its end.
class TailProof {
 public:
  TailProof(int64_t length, int64_t tail) : length_(length), tail_(tail) {}
  bool WantsMore() const { return !failed_ && compared_ < tail_; }
  bool Proved() const { return !failed_ && compared_ == tail_; }

  void Compare(std::string_view records) {
    if (!WantsMore()) return;
    const std::string_view expected = records.substr(0, static_cast<size_t>(tail_ - compared_));
    dat_.resize(expected.size());
    if (ReadBytesAt(VocabFile, length_ + compared_, dat_.data(), dat_.size()) != static_cast<int64_t>(dat_.size())) {
      failed_ = true;
      return;
    }
    for (size_t at = 0; at < expected.size();) {
      const int64_t offset = length_ + compared_ + static_cast<int64_t>(at);
      const size_t n = std::min(expected.size() - at, static_cast<size_t>(SectorBytes - offset % SectorBytes));
      const std::string_view got(dat_.data() + at, n);
      if (got != expected.substr(at, n) && got.find_first_not_of('\0') != std::string_view::npos) {
        failed_ = true;
        return;
      }
      at += n;
    }
    compared_ += static_cast<int64_t>(expected.size());
  }

 private:
  int64_t length_, tail_;
  int64_t compared_ = 0;
  bool failed_ = false;
  std::string dat_;
};

// `tail` bytes from `length` on, against the records ZVNUEVO.TXT makes now
// (TailProof) and against the journal's digest.
Tail Classify(const ImportJournalText& j, int64_t length, int64_t tail) {
  TailProof proof(length, tail);
  NewVocabRecords source;
  if (source.Open() == 0) {
    for (const auto* block = &source.Next(); proof.WantsMore() && !block->empty(); block = &source.Next())
      proof.Compare(BytesOf(*block, block->size()));
    source.Close();
  }
  // No ZVNUEVO.TXT, or one that cannot be read now, holds no line to prove.
  if (proof.Proved()) return Tail::ImportsLines;
  // All of the import's entries, and ZVNUEVO.TXT no longer holds them: the
  // import had completed.
  if (tail != j.Records * static_cast<int64_t>(sizeof(VocabRecord))) return Tail::Other;
  Fnv1a64 digest;
  std::string dat;
  for (int64_t done = 0; done < tail;) {
    dat.resize(static_cast<size_t>(std::min<int64_t>(tail - done, 4096 * static_cast<int64_t>(sizeof(VocabRecord)))));
    if (ReadBytesAt(VocabFile, length + done, dat.data(), dat.size()) != static_cast<int64_t>(dat.size()))
      return Tail::Other;
    AddToDigest(digest, dat);
    done += static_cast<int64_t>(dat.size());
  }
  return digest.Value() == j.Digest ? Tail::ImportsWholeAppend : Tail::Other;
}

// Whether the end of ZORVA.DAT is, as TailProof has it, the start of the
// entries the journal's decks make now. Every deck must still make its
// entries: one refused now proves nothing. A deck import is complete only
// once its journal is gone, so the whole of them comes off too.
bool DeckTailProved(const ImportJournalText& j, int64_t length, int64_t tail) {
  TailProof proof(length, tail);
  std::vector<VocabRecord> block;
  block.reserve(BlockRecords);
  auto compare = [&] {
    proof.Compare(BytesOf(block, block.size()));
    block.clear();
  };
  VocabRecord spare;
  std::string error;
  // What the import found there before it: the vocabulary up to the
  // journal's length and the learned copy, which only the study loop grows.
  KnownEntries known;
  known.AddVocabulary(static_cast<int32_t>(length / static_cast<int64_t>(sizeof(VocabRecord))));
  known.AddLearnedCopy();
  DeckReading how;
  how.Known = &known;
  for (const std::string& deck : j.Decks) {
    DeckCounts counts;
    const bool read = ReadDeckEntries(
        deck, deck, how,
        [&]() -> VocabRecord& {
          if (!proof.WantsMore()) return spare;
          if (block.size() == static_cast<size_t>(BlockRecords)) compare();
          return block.emplace_back();
        },
        counts, error);
    if (!read) return false;
  }
  compare();
  return proof.Proved();
}

}  // namespace

// Only bytes proved to be the stopped import's own come off: a journal is
// trusted for nothing but where to look and what to compare.
void RecoverInterruptedImport() {
  std::string text;
  int64_t modified = 0;
  // A link, a directory or anything else in the journal's place is no
  // journal of ours, and is not followed.
  if (!ReadRegularFile(file_names::ImportJournal, text, modified)) {
    SetJournalAside();
    return;
  }
  const std::optional<ImportJournalText> j = ParseJournal(text);
  const int64_t record = static_cast<int64_t>(sizeof(VocabRecord));
  const bool decks = j && !j->Decks.empty();
  if (!j || j->Length < record || j->Length % record != 0 ||
      (!decks && (j->Records < 1 || j->Records > INT32_MAX))) {
    SetJournalAside();
    return;
  }
  const int64_t bytes = FileBytes(VocabFile);
  if (bytes < j->Length || (!decks && bytes - j->Length > j->Records * record)) {
    SetJournalAside();
    return;
  }
  // Nothing appended yet: the journal was all there was.
  if (bytes == j->Length) {
    RemoveJournal();
    return;
  }
  if (decks) {
    if (!DeckTailProved(*j, j->Length, bytes - j->Length)) {
      SetJournalAside();
      return;
    }
    // The decks' entries come off; kill or power cut: cut or not, and the
    // journal stays until the cut is on the disk.
    Truncate(VocabFile, j->Length);
    Flush(VocabFile);
    RemoveJournal();
    return;
  }
  switch (Classify(*j, j->Length, bytes - j->Length)) {
    case Tail::ImportsLines:
      // ZVNUEVO.TXT still holds the lines: the entries made of them come
      // off and are imported once more. Kill or power cut: cut or not, and
      // the journal stays until the cut is on the disk.
      Truncate(VocabFile, j->Length);
      Flush(VocabFile);
      RemoveJournal();
      return;
    case Tail::ImportsWholeAppend:
      RemoveJournal();
      return;
    case Tail::Other:
      SetJournalAside();
      return;
  }
}

// The part of the file layer that is the same on every system: records and
// positions, lines of text, appends, the buffer of a replacement, over the
// few calls file_system.h asks of each back end.
#include <algorithm>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/signals.h"

using file_system::PlaceOf;

// --- Handles ---------------------------------------------------------------------

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    Close();
    os_ = other.Release();
  }
  return *this;
}

FileHandle::~FileHandle() { Close(); }

namespace {
std::vector<FileHandle> retired;
}  // namespace

void Retire(FileHandle handle) {
  if (!handle.IsOpen()) return;
  // One at a time: a run that replaces again before it waits (a batch use,
  // a test) would otherwise keep every replaced file, and its disk space.
  retired.clear();
  retired.push_back(std::move(handle));
}

void ReleaseRetired() { retired.clear(); }

// --- Record files ------------------------------------------------------------

namespace {

void RequireOpen(const RecordFile& f, std::string_view what) {
  if (!f.Handle.IsOpen()) RunError(dos_error::FileNotOpen, PlaceOf(what, f.Name));
}

int64_t BytesOf(RecordFile& f, std::string_view what) {
  RequireOpen(f, what);
  int64_t bytes = 0;
  if (int err = file_system::SizeOf(f.Handle, bytes); err != 0) RunError(err, PlaceOf(what, f.Name));
  return bytes;
}

int64_t OffsetOf(const RecordFile& f, int32_t record) {
  return static_cast<int64_t>(record) * static_cast<int64_t>(f.RecSize);
}

}  // namespace

void Assign(RecordFile& f, std::string_view name, size_t recSize) {
  f.Handle.Close();
  f.Name = std::string(name);
  f.RecSize = recSize;
  f.Pos = 0;
}

bool IsOpen(const RecordFile& f) { return f.Handle.IsOpen(); }

// Opening changes nothing on the disk.
int TryReset(RecordFile& f) {
  f.Handle.Close();
  f.Pos = 0;
  return file_system::OpenRegular(f.Name, file_system::Access::ReadWrite, f.Handle);
}

void Seek(RecordFile& f, int32_t record) {
  RequireOpen(f, "seek");
  if (record < 0) RunError(dos_error::ShortRead, PlaceOf("seek", f.Name));
  f.Pos = record;
}

void Read(RecordFile& f, void* record) {
  RequireOpen(f, "read");
  int err = 0;
  int64_t got = file_system::ReadAt(f.Handle, record, f.RecSize, OffsetOf(f, f.Pos), err);
  if (got < 0) RunError(err, PlaceOf("read", f.Name));
  if (static_cast<size_t>(got) < f.RecSize) RunError(dos_error::ShortRead, PlaceOf("read", f.Name));
  ++f.Pos;
}

int32_t ReadRecordsAt(RecordFile& f, int32_t at, void* records, int32_t count) {
  RequireOpen(f, "read");
  signals::Check();
  int err = 0;
  int64_t got = file_system::ReadAt(f.Handle, records, static_cast<size_t>(count) * f.RecSize, OffsetOf(f, at), err);
  if (got < 0) RunError(err, PlaceOf("read", f.Name));
  return static_cast<int32_t>(static_cast<size_t>(got) / f.RecSize);
}

int32_t ReadRecords(RecordFile& f, void* records, int32_t count) {
  int32_t whole = ReadRecordsAt(f, f.Pos, records, count);
  f.Pos += whole;
  return whole;
}

int TryWrite(RecordFile& f, const void* record) {
  if (!f.Handle.IsOpen()) return dos_error::FileNotOpen;
  int err = file_system::WriteAt(f.Handle, record, f.RecSize, OffsetOf(f, f.Pos));
  if (err == 0) ++f.Pos;
  return err;
}

void Write(RecordFile& f, const void* record) {
  RequireOpen(f, "write");
  int err = TryWrite(f, record);
  if (err != 0) RunError(err, PlaceOf("write", f.Name));
}

void WriteRecordsAt(RecordFile& f, int32_t at, const void* records, int32_t count) {
  RequireOpen(f, "write");
  signals::Check();
  int err = file_system::WriteAt(f.Handle, records, static_cast<size_t>(count) * f.RecSize, OffsetOf(f, at));
  if (err != 0) RunError(err, PlaceOf("write", f.Name));
}

void WriteRecords(RecordFile& f, const void* records, int32_t count) {
  WriteRecordsAt(f, f.Pos, records, count);
  f.Pos += count;
}

int32_t FileSize(RecordFile& f) {
  return static_cast<int32_t>(BytesOf(f, "size") / static_cast<int64_t>(f.RecSize));
}

int64_t FileBytes(RecordFile& f) { return BytesOf(f, "size"); }

int64_t ReadBytesAt(RecordFile& f, int64_t offset, void* data, size_t size) {
  RequireOpen(f, "read");
  int err = 0;
  int64_t got = file_system::ReadAt(f.Handle, data, size, offset, err);
  if (got < 0) RunError(err, PlaceOf("read", f.Name));
  return got;
}

int32_t FilePos(const RecordFile& f) {
  RequireOpen(f, "position");
  return f.Pos;
}

bool Eof(RecordFile& f) { return f.Pos >= FileSize(f); }

void Truncate(RecordFile& f, int64_t bytes) {
  RequireOpen(f, "truncate");
  if (int err = file_system::Cut(f.Handle, bytes); err != 0) RunError(err, PlaceOf("truncate", f.Name));
}

void Flush(RecordFile& f) {
  RequireOpen(f, "flush");
  if (int err = file_system::Flush(f.Handle); err != 0) RunError(err, PlaceOf("flush", f.Name));
}

FileIdentity IdentityOf(RecordFile& f) {
  RequireOpen(f, "size");
  FileIdentity id;
  if (int err = file_system::Identify(f.Handle, id); err != 0) RunError(err, PlaceOf("size", f.Name));
  return id;
}

void Close(RecordFile& f) {
  RequireOpen(f, "close");
  int err = f.Handle.Close();
  if (err != 0) RunError(err, PlaceOf("close", f.Name));
}

void ForEachRecords(RecordFile& f, int32_t first, int32_t count,
                    const std::function<void(const char*, int32_t, int32_t)>& use) {
  constexpr int32_t InView = 16384, InBlock = 1024;  // 4 MB of the file in view, 257 KB read
  std::unique_ptr<char[]> block;
  for (int32_t done = 0; done < count;) {
    const int32_t k = std::min(InView, count - done);
    RecordView view = ViewRecords(f, first + done, k);
    signals::Check();
    if (!view.Empty()) {
      use(view.Data(), done, k);
    } else {
      if (!block) block.reset(new char[static_cast<size_t>(InBlock) * f.RecSize]);
      for (int32_t at = done; at < done + k;) {
        const int32_t m = std::min(InBlock, done + k - at);
        if (ReadRecordsAt(f, first + at, block.get(), m) != m) RunError(dos_error::ShortRead, PlaceOf("read", f.Name));
        use(block.get(), at, m);
        at += m;
      }
    }
    done += k;
  }
}

void CopyRest(RecordFile& from, RecordFile& to) {
  RequireOpen(from, "read");
  RequireOpen(to, "write");
  const int64_t in = OffsetOf(from, from.Pos), out = OffsetOf(to, to.Pos);
  int64_t copied = 0;
  std::string buf(64 << 10, '\0');
  for (;;) {
    signals::Check();
    int err = 0;
    int64_t n = file_system::ReadAt(from.Handle, buf.data(), buf.size(), in + copied, err);
    if (n < 0) RunError(err, PlaceOf("read", from.Name));
    if (n == 0) break;
    err = file_system::WriteAt(to.Handle, buf.data(), static_cast<size_t>(n), out + copied);
    if (err != 0) RunError(err, PlaceOf("write", to.Name));
    copied += n;
  }
  from.Pos += static_cast<int32_t>(copied / static_cast<int64_t>(from.RecSize));
  to.Pos += static_cast<int32_t>(copied / static_cast<int64_t>(to.RecSize));
}

// --- Text files ----------------------------------------------------------------

namespace {

constexpr uint8_t CtrlZ = 26;

void RequireOpen(const TextFile& f, std::string_view what) {
  if (!f.Handle.IsOpen()) RunError(dos_error::FileNotOpen, PlaceOf(what, f.Name));
}

// Makes sure at least one unread byte is buffered; false at the end.
bool Fill(TextFile& f) {
  if (f.BufPos < f.Buf.size()) return true;
  if (f.SawEnd) return false;
  f.Buf.resize(size_t{64} * 1024);
  f.BufPos = 0;
  int err = 0;
  int64_t n = file_system::ReadNext(f.Handle, f.Buf.data(), f.Buf.size(), err);
  if (n < 0) {
    f.Buf.clear();
    RunError(err, PlaceOf("read", f.Name));
  }
  f.Buf.resize(static_cast<size_t>(n));
  if (n == 0) f.SawEnd = true;
  return n > 0;
}

}  // namespace

int TryOpenRead(TextFile& f, std::string_view name) {
  f.Handle.Close();
  f.Name = std::string(name);
  f.Buf.clear();
  f.BufPos = 0;
  f.SawEnd = false;
  return file_system::OpenRegular(f.Name, file_system::Access::Read, f.Handle);
}

bool AtEnd(TextFile& f) {
  RequireOpen(f, "eof");
  if (!Fill(f)) return true;
  return static_cast<uint8_t>(f.Buf[f.BufPos]) == CtrlZ;
}

std::string ReadLine(TextFile& f, size_t keep) {
  RequireOpen(f, "read");
  std::string line;
  while (Fill(f)) {
    // The rest of the buffer up to the line's end, taken at once.
    const char* at = f.Buf.data() + f.BufPos;
    size_t left = f.Buf.size() - f.BufPos, n = 0;
    while (n < left && at[n] != '\n' && at[n] != '\r' && static_cast<uint8_t>(at[n]) != CtrlZ) ++n;
    if (line.size() < keep) line.append(at, std::min(n, keep - line.size()));
    f.BufPos += n;
    if (n == left) continue;
    const uint8_t ch = static_cast<uint8_t>(f.Buf[f.BufPos]);
    if (ch == CtrlZ) break;  // left in place: the text ends here
    ++f.BufPos;
    if (ch == '\r' && Fill(f) && f.Buf[f.BufPos] == '\n') ++f.BufPos;
    break;
  }
  return line;
}

std::string_view ReadChunk(TextFile& f) {
  RequireOpen(f, "read");
  if (!Fill(f)) return {};
  std::string_view rest(f.Buf);
  rest.remove_prefix(f.BufPos);
  f.BufPos = f.Buf.size();
  return rest;
}

void Close(TextFile& f) {
  RequireOpen(f, "close");
  f.Buf.clear();
  int err = f.Handle.Close();
  if (err != 0) RunError(err, PlaceOf("close", f.Name));
}

namespace {

// Where the last whole line of the open file ends: the byte after its last
// LF, 0 when there is none. `size` is the file's length.
int64_t EndOfLastLine(const FileHandle& h, int64_t size, std::string_view name) {
  // Almost always the file ends with its LF: one byte read, however long
  // the file has grown.
  char last = 0;
  int err = 0;
  const int64_t one = file_system::ReadAt(h, &last, 1, size - 1, err);
  if (one < 0) RunError(err, PlaceOf("read", name));
  if (one == 1 && last == '\n') return size;
  char block[4096];
  for (int64_t end = size; end > 0;) {
    const int64_t from = end > static_cast<int64_t>(sizeof block) ? end - static_cast<int64_t>(sizeof block) : 0;
    const int64_t got = file_system::ReadAt(h, block, static_cast<size_t>(end - from), from, err);
    if (got < 0) RunError(err, PlaceOf("read", name));
    for (int64_t k = got; k > 0; --k)
      if (block[k - 1] == '\n') return from + k;
    end = from;
  }
  return 0;
}

// Kill: whole or not at all, as the bytes go in one write and a failure
// cuts them back. Power cut: the same where data reaches the disk before the
// new length (ext4's ordered mode); elsewhere part of them or zeros.
void AppendUnderLock(std::string_view name, std::string_view bytes, bool cutTornLine) {
  const std::string path(name);
  FileHandle h;
  int err = file_system::OpenAppend(path, h);
  if (err != 0) RunError(err, PlaceOf("append", name));
  // Held until the close: another program sharing the file appends after us.
  if (err = file_system::LockExclusive(h); err != 0) RunError(err, PlaceOf("append", name));
  int64_t old = 0;
  if (err = file_system::SizeOf(h, old); err != 0) RunError(err, PlaceOf("append", name));
  if (cutTornLine && old > 0) {
    // A line that a power cut left without its end goes, so that the new
    // lines do not run on from a fragment. Kill or power cut: cut or not.
    // Read through a handle of its own (the appending one cannot read),
    // which must be the very file that is locked.
    FileHandle reader;
    FileIdentity locked, read;
    err = file_system::OpenRegular(path, file_system::Access::Read, reader);
    if (err == 0) err = file_system::Identify(h, locked);
    if (err == 0) err = file_system::Identify(reader, read);
    if (err == 0 && !(locked == read)) err = dos_error::AccessDenied;
    if (err != 0) RunError(err, PlaceOf("read", name));
    const int64_t whole = EndOfLastLine(reader, old, name);
    if (whole != old) {
      if (err = file_system::Cut(h, whole); err != 0) RunError(err, PlaceOf("truncate", name));
      old = whole;
    }
  }
  err = file_system::Append(h, bytes.data(), bytes.size());
  if (err == 0) err = file_system::Flush(h);
  if (err != 0) {
    // Whatever part of the bytes got in comes out again, so that the next
    // line does not follow a torn one; only while the file still ends with
    // at most these bytes, so that nobody else's go too. A cut-back that
    // fails is the error reported, as the file may now end in a torn line.
    int64_t now = 0;
    int cut = file_system::SizeOf(h, now);
    if (cut == 0 && now > old && now <= old + static_cast<int64_t>(bytes.size())) {
      cut = file_system::Cut(h, old);
      if (cut == 0) cut = file_system::Flush(h);
    }
    if (cut != 0) RunError(cut, PlaceOf("truncate", name));
    RunError(err, PlaceOf("write", name));
  }
  // The bytes are on the disk: a close that complains now changes nothing,
  // and reporting it would have them appended a second time.
  h.Close();
}

}  // namespace

void AppendLine(std::string_view name, std::string_view bytes) {
  std::string line(bytes);
  line += "\r\n";
  AppendUnderLock(name, line, false);
}

void AppendWholeLines(std::string_view name, std::string_view lines) { AppendUnderLock(name, lines, true); }

int TryOpenToRead(RecordFile& f) {
  f.Handle.Close();
  f.Pos = 0;
  return file_system::OpenRegular(f.Name, file_system::Access::Read, f.Handle);
}

bool ReadFileTail(std::string_view name, size_t max, std::string& bytes) {
  bytes.clear();
  FileHandle h;
  if (file_system::OpenRegular(std::string(name), file_system::Access::Read, h) != 0) return false;
  int64_t size = 0;
  if (file_system::SizeOf(h, size) != 0) return false;
  const int64_t from = size > static_cast<int64_t>(max) ? size - static_cast<int64_t>(max) : 0;
  bytes.resize(static_cast<size_t>(size - from));
  int err = 0;
  const int64_t got = file_system::ReadAt(h, bytes.data(), bytes.size(), from, err);
  if (got < 0) {
    bytes.clear();
    return false;
  }
  bytes.resize(static_cast<size_t>(got));
  return true;
}

// --- Whole-file replacement: the buffer ----------------------------------------

namespace {
constexpr size_t TextBufferBytes = size_t{256} * 1024;
}  // namespace

void Replacement::Drain() {
  if (buf_.empty()) return;
  signals::Check();
  int err = file_system::WriteAt(temp_.Handle, buf_.data(), buf_.size(), written_);
  if (err != 0) RunError(err, PlaceOf("write", temp_.Name));
  written_ += static_cast<int64_t>(buf_.size());
  buf_.clear();
}

void Replacement::Write(std::string_view bytes) {
  buf_.append(bytes);
  if (buf_.size() >= TextBufferBytes) Drain();
}

void Replacement::WriteLine(std::string_view bytes) {
  buf_.append(bytes);
  buf_.append("\r\n");
  if (buf_.size() >= TextBufferBytes) Drain();
}

FileIdentity Replacement::Identity() { return IdentityOf(temp_); }

// --- Plain file operations ------------------------------------------------------

namespace {

bool ReadAllOf(const FileHandle& h, std::string& bytes) {
  // Read straight into the text, grown by what the file's size says (a
  // file that grows meanwhile is read to its end all the same).
  int64_t size = 0;
  if (file_system::SizeOf(h, size) != 0 || size < 0) size = 0;
  size_t have = 0;
  bytes.resize(static_cast<size_t>(size) + 1);
  for (;;) {
    if (have == bytes.size()) bytes.resize(bytes.size() * 2 + size_t{64} * 1024);
    int err = 0;
    int64_t n = file_system::ReadNext(h, bytes.data() + have, bytes.size() - have, err);
    if (n < 0) {
      bytes.clear();
      return false;
    }
    if (n == 0) {
      bytes.resize(have);
      return true;
    }
    have += static_cast<size_t>(n);
  }
}

}  // namespace

bool ReadWholeFile(std::string_view name, std::string& bytes) {
  bytes.clear();
  FileHandle h;
  if (file_system::OpenRegular(std::string(name), file_system::Access::Read, h) != 0) return false;
  return ReadAllOf(h, bytes);
}

bool ReadWholeFileIn(const HeldFolder& in, std::string_view leaf, std::string& bytes) {
  bytes.clear();
  FileHandle h;
  if (file_system::OpenRegularIn(in, std::string(leaf), file_system::Access::Read, h) != 0) return false;
  return ReadAllOf(h, bytes);
}

int TryOpenToReadIn(RecordFile& f, const HeldFolder& in, std::string_view leaf) {
  f.Handle.Close();
  f.Pos = 0;
  return file_system::OpenRegularIn(in, std::string(leaf), file_system::Access::Read, f.Handle);
}

// The folder is held until the replacement has gone (on Windows without
// delete sharing): nobody can rename it or put another in its place meanwhile.
Replacement::Replacement(std::string_view target, std::string_view tempName, size_t recSize) {
  if (int err = HoldFolderOf(target, folder_, leaf_); err != 0) RunError(err, PlaceOf("rewrite", target));
  Start(target, tempName, recSize);
}

Replacement::Replacement(HeldFolder&& folder, std::string_view leaf, std::string_view target,
                         std::string_view tempName, size_t recSize) {
  if (!folder.Handle.IsOpen()) {
    if (int err = HoldFolderOf(target, folder_, leaf_); err != 0) RunError(err, PlaceOf("rewrite", target));
  } else {
    folder_ = std::move(folder);
    leaf_ = std::string(leaf);
  }
  Start(target, tempName, recSize);
}

int ProbeFolders(std::initializer_list<std::string_view> besides, std::string_view tempName,
                 std::string_view renamedName) {
  std::vector<FileIdentity> done;
  for (std::string_view beside : besides) {
    HeldFolder folder;
    std::string leaf;
    if (int err = HoldFolderOf(beside, folder, leaf); err != 0) return err;
    FileIdentity id;
    if (file_system::Identify(folder.Handle, id) == 0) {
      if (std::find(done.begin(), done.end(), id) != done.end()) continue;
      done.push_back(id);
    }
    if (int err = file_system::ProbeFolder(folder, tempName, renamedName); err != 0) return err;
  }
  return 0;
}

// --- What is made of the calls above on every system --------------------------

void RunError(int code, std::string_view place) { throw RuntimeError{code, std::string(place)}; }

void Halt(int code) { throw ProgramExit{code}; }

// Kill: the file whole, or a stale one that the next writer removes first.
// Power cut: the same when durable; otherwise the file may be lost or empty.
int WriteNewFile(std::string_view name, std::string_view bytes, bool durable) {
  HeldFolder folder;
  std::string leaf;
  if (int err = HoldFolderOfName(name, folder, leaf); err != 0) return err;
  FileHandle h;
  int err = file_system::CreateNewIn(folder, leaf, file_system::Access::Write, h);
  if (err != 0) return err;
  err = file_system::WriteAt(h, bytes.data(), bytes.size(), 0);
  if (err == 0 && durable) err = file_system::Flush(h);
  if (err == 0) err = h.Close();
  if (err == 0 && durable) err = file_system::SyncFolder(folder);
  if (err != 0) {
    h.Close();
    file_system::RemoveIn(folder, leaf);
  }
  return err;
}

// Kill: removed or not. Power cut: the same when durable; otherwise the
// name may come back.
int RemoveFile(std::string_view name, bool durable) {
  HeldFolder folder;
  std::string leaf;
  if (int err = HoldFolderOfName(name, folder, leaf); err != 0) return err == dos_error::FileNotFound ? 0 : err;
  const int err = file_system::RemoveIn(folder, leaf);
  if (err == dos_error::FileNotFound) return 0;
  if (err != 0) return err;
  return durable ? file_system::SyncFolder(folder) : 0;
}

void SetAside(std::string_view name, std::string_view asideName) {
  HeldFolder folder;
  std::string leaf;
  if (HoldFolderOfName(name, folder, leaf) != 0) return;
  const std::string aside(asideName);
  int err = file_system::MoveIn(folder, leaf, aside);
  if (err == 0 || err == dos_error::FileNotFound) return;
  // An earlier one in the way (the rename cannot replace it everywhere).
  file_system::RemoveIn(folder, aside);
  // cppcheck-suppress knownConditionTrueFalse ; the second rename is made with the way cleared
  if (file_system::MoveIn(folder, leaf, aside) != 0) file_system::RemoveIn(folder, leaf);
}

bool LeadsToAnyOf(std::string_view name, const std::vector<std::string>& names) {
  const std::string path = file_system::ResolveLinks(name);
  const std::string dir = file_system::DirOf(path);
  const std::string_view leaf = std::string_view(path).substr(dir.size());
  auto sameLetters = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
             return up(x) == up(y);
           });
  };
  const bool here = IdentityOf(dir.empty() ? "." : dir) == IdentityOf(".");
  const FileIdentity it = IdentityOf(name);
  for (const std::string& own : names) {
    if (here && sameLetters(leaf, own)) return true;
    if (it.Exists && IdentityOf(own) == it) return true;
  }
  return false;
}

void RemoveTemporaryBeside(std::string_view target, std::string_view tempName) {
  // One that stays is removed by the replacement that next makes it, which
  // reports what stops it.
  HeldFolder folder;
  std::string leaf;
  if (HoldFolderOf(target, folder, leaf) == 0) file_system::RemoveIn(folder, std::string(tempName));
}

int file_system::ProbeFolder(const HeldFolder& in, std::string_view tempName, std::string_view renamedName) {
  const std::string temp = FreeNameIn(in, tempName), renamed = FreeNameIn(in, renamedName);
  FileHandle h;
  int err = CreateNewIn(in, temp, Access::Write, h);
  if (err != 0) return err;
  err = WriteAt(h, "\0", 1, 0);
  if (err == 0) err = h.Close();
  if (err == 0) {
    const int gone = RemoveIn(in, renamed);
    if (gone != 0 && gone != dos_error::FileNotFound) err = gone;
  }
  if (err == 0) err = MoveIn(in, temp, renamed);
  h.Close();
  RemoveIn(in, temp);
  RemoveIn(in, renamed);
  return err;
}

// The file layer on POSIX. Every system call goes through os:: (os_calls.h),
// so that tests can make any one of them fail, or stop the process there.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/posix/os_calls.h"
#include "platform/signals.h"

void RunError(int code, std::string_view place) { throw RuntimeError{code, std::string(place)}; }

void Halt(int code) { throw ProgramExit{code}; }

namespace {

int DosErrorFromErrno(int err) {
  switch (err) {
    case ENOENT: return dos_error::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return dos_error::PathNotFound;
    case EMFILE:
    case ENFILE: return dos_error::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return dos_error::AccessDenied;
    case EBADF: return dos_error::InvalidHandle;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return dos_error::WriteFailed;
    case EROFS: return dos_error::WriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return dos_error::DriveNotReady;
    case EIO: return dos_error::HardwareFailure;
    default: return dos_error::HardwareFailure;
  }
}

int LastError() { return DosErrorFromErrno(errno); }

std::string PlaceOf(std::string_view what, std::string_view name) {
  std::string s(what);
  s += ' ';
  s += name;
  return s;
}

int Fd(const FileHandle& h) { return static_cast<int>(h.Os()); }

int OpenRaw(const std::string& path, int flags, mode_t mode = 0666) {
  int fd;
  do {
    fd = os::Open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens `path` only when it is a regular file: a FIFO, a socket or a device
// is refused with 5 before any open could block on it. Returns 0 or the error.
int OpenRegular(const std::string& path, int flags, FileHandle& out) {
  struct stat st;
  if (os::Stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return dos_error::AccessDenied;
  int fd = OpenRaw(path, flags | O_NONBLOCK);
  if (fd < 0) return LastError();
  FileHandle h(fd);
  if (os::Fstat(fd, &st) != 0) return LastError();
  if (!S_ISREG(st.st_mode)) return dos_error::AccessDenied;
  out = std::move(h);
  return 0;
}

// Writes all of `size` bytes at `offset`; 0 or the DOS error.
int WriteAll(int fd, const void* data, size_t size, off_t offset) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = os::Pwrite(fd, p, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (n == 0) return dos_error::WriteFailed;
    p += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return 0;
}

// Reads up to `size` bytes at `offset`, less only at the end of the file;
// the count or -1 with the DOS error in `err`.
ssize_t ReadUpTo(int fd, void* data, size_t size, off_t offset, int& err) {
  char* p = static_cast<char*>(data);
  size_t got = 0;
  while (got < size) {
    ssize_t n = os::Pread(fd, p + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      err = LastError();
      return -1;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

int FsyncFd(int fd) {
  int r;
  do {
    r = os::Fsync(fd);
  } while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : LastError();
}

// The directory part of a path, with its slash; empty for the current one.
std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a name leads to: symbolic links are followed, however many, to
// the name of their final target (which need not exist yet).
std::string ResolveLinks(std::string_view name) {
  std::string path(name);
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (os::Lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char buf[PATH_MAX];
    ssize_t n = os::Readlink(path.c_str(), buf, sizeof buf);
    if (n < 0) RunError(LastError(), PlaceOf("open", name));
    std::string link(buf, static_cast<size_t>(n));
    path = (!link.empty() && link[0] == '/') ? link : DirOf(path) + link;
  }
  RunError(dos_error::PathNotFound, PlaceOf("open", name));
}

// Makes the directory's latest changes (a rename, a new or removed name)
// durable. File systems that cannot flush a directory need not.
int SyncDirectory(const std::string& pathInIt) {
  std::string dir = DirOf(pathInIt);
  if (dir.empty()) dir = ".";
  int fd = OpenRaw(dir, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return LastError();
  FileHandle h(fd);
  int r;
  do {
    r = os::Fsync(fd);
  } while (r != 0 && errno == EINTR);
  if (r != 0 && errno != EINVAL && errno != ENOTSUP) return LastError();
  return 0;
}

void SyncDirectoryOrFail(const std::string& pathInIt, std::string_view place) {
  int err = SyncDirectory(pathInIt);
  if (err != 0) RunError(err, PlaceOf("flush", place));
}

int CheckReplaceablePath(const std::string& path) {
  struct stat st;
  if (os::Stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return 0;
    return LastError();
  }
  if (!S_ISREG(st.st_mode)) return dos_error::AccessDenied;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return dos_error::AccessDenied;
  if (os::Access(path.c_str(), W_OK) != 0) return LastError();
  return 0;
}

// A new file, made exclusively after a stale one of that name is removed;
// never followed through a link. 0 or the DOS error.
int CreateExclusive(const std::string& path, int accessFlags, FileHandle& out) {
  // unlink removes a link itself, never its target.
  if (os::Unlink(path.c_str()) != 0 && errno != ENOENT) return LastError();
  int fd = OpenRaw(path, accessFlags | O_CREAT | O_EXCL | O_NOFOLLOW);
  if (fd < 0) return LastError();
  out = FileHandle(fd);
  return 0;
}

}  // namespace

// --- Handles ---------------------------------------------------------------------

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    Close();
    os_ = other.Release();
  }
  return *this;
}

FileHandle::~FileHandle() { Close(); }

int FileHandle::Close() {
  if (os_ == -1) return 0;
  int fd = static_cast<int>(Release());
  // A close that is interrupted has still closed the descriptor on Linux.
  if (os::Close(fd) != 0 && errno != EINTR) return LastError();
  return 0;
}

// --- Record files ------------------------------------------------------------

namespace {

void RequireOpen(const RecordFile& f, std::string_view what) {
  if (!f.Handle.IsOpen()) RunError(dos_error::FileNotOpen, PlaceOf(what, f.Name));
}

int64_t BytesOf(RecordFile& f, std::string_view what) {
  RequireOpen(f, what);
  struct stat st;
  if (os::Fstat(Fd(f.Handle), &st) != 0) RunError(LastError(), PlaceOf(what, f.Name));
  return static_cast<int64_t>(st.st_size);
}

off_t OffsetOf(const RecordFile& f, int32_t record) {
  return static_cast<off_t>(record) * static_cast<off_t>(f.RecSize);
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
  return OpenRegular(f.Name, O_RDWR, f.Handle);
}

void Seek(RecordFile& f, int32_t record) {
  RequireOpen(f, "seek");
  if (record < 0) RunError(dos_error::ShortRead, PlaceOf("seek", f.Name));
  f.Pos = record;
}

void Read(RecordFile& f, void* record) {
  RequireOpen(f, "read");
  int err = 0;
  ssize_t got = ReadUpTo(Fd(f.Handle), record, f.RecSize, OffsetOf(f, f.Pos), err);
  if (got < 0) RunError(err, PlaceOf("read", f.Name));
  if (static_cast<size_t>(got) < f.RecSize) RunError(dos_error::ShortRead, PlaceOf("read", f.Name));
  ++f.Pos;
}

int32_t ReadRecordsAt(RecordFile& f, int32_t at, void* records, int32_t count) {
  RequireOpen(f, "read");
  signals::Check();
  int err = 0;
  ssize_t got = ReadUpTo(Fd(f.Handle), records, static_cast<size_t>(count) * f.RecSize, OffsetOf(f, at), err);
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
  int err = WriteAll(Fd(f.Handle), record, f.RecSize, OffsetOf(f, f.Pos));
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
  int err = WriteAll(Fd(f.Handle), records, static_cast<size_t>(count) * f.RecSize, OffsetOf(f, at));
  if (err != 0) RunError(err, PlaceOf("write", f.Name));
}

void WriteRecords(RecordFile& f, const void* records, int32_t count) {
  WriteRecordsAt(f, f.Pos, records, count);
  f.Pos += count;
}

RecordView::RecordView(RecordView&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      data_(std::exchange(other.data_, nullptr)) {}

RecordView& RecordView::operator=(RecordView&& other) noexcept {
  if (this != &other) {
    if (base_ != nullptr) os::Unmap(base_, length_);
    base_ = std::exchange(other.base_, nullptr);
    length_ = std::exchange(other.length_, 0);
    data_ = std::exchange(other.data_, nullptr);
  }
  return *this;
}

RecordView::~RecordView() {
  if (base_ != nullptr) os::Unmap(base_, length_);
}

RecordView ViewRecords(RecordFile& f, int32_t first, int32_t count) {
  if (!f.Handle.IsOpen() || count <= 0 || first < 0) return {};
  // Past the end a view would show zeros, or fault: those are read instead,
  // which reports them.
  if (int64_t{first} + count > FileSize(f)) return {};
  static const off_t page = ::sysconf(_SC_PAGESIZE);
  const off_t at = OffsetOf(f, first), start = at / page * page;
  const size_t length = static_cast<size_t>(at - start) + static_cast<size_t>(count) * f.RecSize;
  void* base = os::MapForReading(Fd(f.Handle), length, start);
  if (base == nullptr) return {};
  return RecordView(base, length, static_cast<const char*>(base) + (at - start));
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

int32_t FileSize(RecordFile& f) {
  return static_cast<int32_t>(BytesOf(f, "size") / static_cast<int64_t>(f.RecSize));
}

int64_t FileBytes(RecordFile& f) { return BytesOf(f, "size"); }

int32_t FilePos(RecordFile& f) {
  RequireOpen(f, "position");
  return f.Pos;
}

bool Eof(RecordFile& f) { return f.Pos >= FileSize(f); }

void Truncate(RecordFile& f, int64_t bytes) {
  RequireOpen(f, "truncate");
  int r;
  do {
    r = os::Ftruncate(Fd(f.Handle), static_cast<off_t>(bytes));
  } while (r != 0 && errno == EINTR);
  if (r != 0) RunError(LastError(), PlaceOf("truncate", f.Name));
}

void Flush(RecordFile& f) {
  RequireOpen(f, "flush");
  int err = FsyncFd(Fd(f.Handle));
  if (err != 0) RunError(err, PlaceOf("flush", f.Name));
}

FileIdentity IdentityOf(RecordFile& f) {
  RequireOpen(f, "size");
  struct stat st;
  if (os::Fstat(Fd(f.Handle), &st) != 0) RunError(LastError(), PlaceOf("size", f.Name));
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true};
}

void Close(RecordFile& f) {
  RequireOpen(f, "close");
  int err = f.Handle.Close();
  if (err != 0) RunError(err, PlaceOf("close", f.Name));
}

void CloseInBackground(FileHandle handle) {
  if (!handle.IsOpen()) return;
  const int fd = static_cast<int>(handle.Release());
  // Nothing depends on this close: the file was replaced and its data
  // flushed, so it is made outside os:: and its outcome is not looked at.
  try {
    std::thread([fd] { ::close(fd); }).detach();
  } catch (const std::system_error&) {
    ::close(fd);  // no thread to be had: close here
  }
}

void Reserve(RecordFile& f, int64_t bytes) {
  RequireOpen(f, "write");
  if (bytes <= 0) return;
  int r;
  do {
    r = os::Fallocate(Fd(f.Handle), static_cast<off_t>(bytes));
  } while (r != 0 && errno == EINTR);
  if (r != 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
    RunError(LastError(), PlaceOf("write", f.Name));
}

void StartWriteback(RecordFile& f, int32_t record, int32_t count) {
  if (!f.Handle.IsOpen() || count <= 0) return;
  os::StartWriteback(Fd(f.Handle), OffsetOf(f, record), OffsetOf(f, count));
}

void CopyRest(RecordFile& from, RecordFile& to) {
  RequireOpen(from, "read");
  RequireOpen(to, "write");
  const off_t in = OffsetOf(from, from.Pos), out = OffsetOf(to, to.Pos);
  off_t copied = 0;
  std::string buf(64 << 10, '\0');
  for (;;) {
    signals::Check();
    int err = 0;
    ssize_t n = ReadUpTo(Fd(from.Handle), buf.data(), buf.size(), in + copied, err);
    if (n < 0) RunError(err, PlaceOf("read", from.Name));
    if (n == 0) break;
    err = WriteAll(Fd(to.Handle), buf.data(), static_cast<size_t>(n), out + copied);
    if (err != 0) RunError(err, PlaceOf("write", to.Name));
    copied += n;
  }
  from.Pos += static_cast<int32_t>(copied / static_cast<off_t>(from.RecSize));
  to.Pos += static_cast<int32_t>(copied / static_cast<off_t>(to.RecSize));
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
  f.Buf.resize(64 * 1024);
  f.BufPos = 0;
  for (;;) {
    ssize_t n = os::Read(Fd(f.Handle), f.Buf.data(), f.Buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      f.Buf.clear();
      RunError(LastError(), PlaceOf("read", f.Name));
    }
    f.Buf.resize(static_cast<size_t>(n));
    if (n == 0) f.SawEnd = true;
    return n > 0;
  }
}

}  // namespace

int TryOpenRead(TextFile& f, std::string_view name) {
  f.Handle.Close();
  f.Name = std::string(name);
  f.Buf.clear();
  f.BufPos = 0;
  f.SawEnd = false;
  return OpenRegular(f.Name, O_RDONLY, f.Handle);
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

void Close(TextFile& f) {
  RequireOpen(f, "close");
  f.Buf.clear();
  int err = f.Handle.Close();
  if (err != 0) RunError(err, PlaceOf("close", f.Name));
}

// Kill: whole or not at all, as the line goes in one write and a failure
// cuts it back. Power cut: the same, but for a block the disk itself tears.
void AppendLine(std::string_view name, std::string_view bytes) {
  const std::string path(name);
  FileHandle h;
  int err = OpenRegular(path, O_WRONLY, h);
  if (err != 0) RunError(err, PlaceOf("append", name));
  struct stat st;
  if (os::Fstat(Fd(h), &st) != 0) RunError(LastError(), PlaceOf("append", name));
  const off_t old = st.st_size;
  std::string line(bytes);
  line += "\r\n";
  err = WriteAll(Fd(h), line.data(), line.size(), old);
  if (err == 0) err = FsyncFd(Fd(h));
  if (err != 0) {
    // Whatever part of the line got in comes out again, so that the next
    // line does not follow a torn one.
    while (os::Ftruncate(Fd(h), old) != 0 && errno == EINTR) {
    }
    FsyncFd(Fd(h));
    RunError(err, PlaceOf("write", name));
  }
  // The line is on the disk: a close that complains now changes nothing,
  // and reporting it would have the line appended a second time.
  h.Close();
}

// --- Whole-file replacement ------------------------------------------------------

namespace {
constexpr size_t TextBufferBytes = 256 * 1024;
}  // namespace

Replacement::Replacement(std::string_view target, std::string_view tempName, size_t recSize) {
  target_ = ResolveLinks(target);
  int refused = CheckReplaceablePath(target_);
  if (refused != 0) RunError(refused, PlaceOf("rewrite", target));
  temp_.Name = DirOf(target_) + std::string(tempName);
  temp_.RecSize = recSize;
  temp_.Pos = 0;
  int err = CreateExclusive(temp_.Name, O_RDWR, temp_.Handle);
  if (err != 0) RunError(err, PlaceOf("create", tempName));
}

Replacement::~Replacement() {
  if (committed_) return;
  temp_.Handle.Close();
  os::Unlink(temp_.Name.c_str());
}

void Replacement::Drain() {
  if (buf_.empty()) return;
  signals::Check();
  int err = WriteAll(Fd(temp_.Handle), buf_.data(), buf_.size(), static_cast<off_t>(written_));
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

// Kill or power cut at any moment: the old file or the new one under the
// target's name, and at most the temporary beside it.
void Replacement::Commit() {
  RequireOpen(temp_, "flush");
  Drain();
  // A signal that asks to end discards the replacement rather than waiting
  // for a long flush to finish it.
  signals::Check();
  const int fd = Fd(temp_.Handle);
  // The replacement keeps the access rights the learner gave the old file.
  struct stat old;
  if (os::Stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) os::Fchmod(fd, old.st_mode & 07777);
  int err = FsyncFd(fd);
  if (err != 0) RunError(err, PlaceOf("flush", temp_.Name));
  err = temp_.Handle.Close();
  if (err != 0) RunError(err, PlaceOf("close", temp_.Name));
  if (os::Rename(temp_.Name.c_str(), target_.c_str()) != 0) RunError(LastError(), PlaceOf("rename", temp_.Name));
  committed_ = true;
  SyncDirectoryOrFail(target_, target_);
}

// --- Plain file operations ------------------------------------------------------

bool FileExists(std::string_view name) {
  struct stat st;
  const std::string path(name);
  return os::Stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

FileIdentity IdentityOf(std::string_view name) {
  struct stat st;
  const std::string path(name);
  if (os::Stat(path.c_str(), &st) != 0) return FileIdentity{};
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true};
}

int CheckReplaceable(std::string_view name) { return CheckReplaceablePath(ResolveLinks(name)); }

bool ReadWholeFile(std::string_view name, std::string& bytes) {
  bytes.clear();
  FileHandle h;
  if (OpenRegular(std::string(name), O_RDONLY, h) != 0) return false;
  char buf[64 * 1024];
  for (;;) {
    ssize_t n = os::Read(Fd(h), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  return true;
}

namespace {

int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + static_cast<int64_t>(t.tv_nsec);
}

}  // namespace

bool ReadRegularFile(std::string_view name, std::string& bytes, int64_t& modified) {
  bytes.clear();
  const std::string path(name);
  int fd = OpenRaw(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  FileHandle h(fd);
  struct stat st;
  if (os::Fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  modified = Nanoseconds(st.st_mtim);
  char buf[64 * 1024];
  for (;;) {
    ssize_t n = os::Read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      bytes.clear();
      return false;
    }
    if (n == 0) return true;
    bytes.append(buf, static_cast<size_t>(n));
  }
}

int64_t ModifiedTime(std::string_view name) {
  struct stat st;
  const std::string path(name);
  if (os::Stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return Nanoseconds(st.st_mtim);
}

// Kill: the file whole, or a stale one that the next writer removes first.
// Power cut: the same when durable; otherwise the file may be lost or empty.
int WriteNewFile(std::string_view name, std::string_view bytes, bool durable) {
  const std::string path(name);
  FileHandle h;
  int err = CreateExclusive(path, O_WRONLY, h);
  if (err != 0) return err;
  err = WriteAll(Fd(h), bytes.data(), bytes.size(), 0);
  if (err == 0 && durable) err = FsyncFd(Fd(h));
  if (err == 0) err = h.Close();
  if (err == 0 && durable) err = SyncDirectory(path);
  if (err != 0) {
    h.Close();
    os::Unlink(path.c_str());
  }
  return err;
}

void RemoveFile(std::string_view name, bool durable) {
  const std::string path(name);
  if (os::Unlink(path.c_str()) == 0 && durable) SyncDirectory(path);
}

void RemoveTemporaryBeside(std::string_view target, std::string_view tempName) {
  const std::string temp = DirOf(ResolveLinks(target)) + std::string(tempName);
  os::Unlink(temp.c_str());
}

namespace {

int ProbeFolder(const std::string& dir, std::string_view tempName, std::string_view renamedName) {
  const std::string temp = dir + std::string(tempName), renamed = dir + std::string(renamedName);
  FileHandle h;
  int err = CreateExclusive(temp, O_WRONLY, h);
  if (err != 0) return err;
  err = WriteAll(Fd(h), "\0", 1, 0);
  if (err == 0) err = h.Close();
  if (err == 0 && os::Unlink(renamed.c_str()) != 0 && errno != ENOENT) err = LastError();
  if (err == 0 && os::Rename(temp.c_str(), renamed.c_str()) != 0) err = LastError();
  h.Close();
  os::Unlink(temp.c_str());
  os::Unlink(renamed.c_str());
  return err;
}

}  // namespace

int ProbeFolders(std::initializer_list<std::string_view> besides, std::string_view tempName,
                 std::string_view renamedName) {
  std::vector<std::string> done;
  for (std::string_view beside : besides) {
    const std::string dir = DirOf(ResolveLinks(beside));
    if (std::find(done.begin(), done.end(), dir) != done.end()) continue;
    done.push_back(dir);
    if (int err = ProbeFolder(dir, tempName, renamedName); err != 0) return err;
  }
  return 0;
}

// --- One program per vocabulary --------------------------------------------------

namespace {

// The lock lives on the folder that holds the vocabulary, which stays the same
// file while ZORVA.DAT itself is replaced; held until the process ends.
FileHandle lockHandle;

// The process holding a lock on the file (device, node), from the kernel's table.
long LockHolder(const struct stat& st) {
  std::string table;
  if (!ReadWholeFile("/proc/locks", table)) return -1;
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("->") != std::string::npos) continue;  // a waiter, not a holder
    std::istringstream words(line);
    std::string number, kind, mode, access, pid, where;
    if (!(words >> number >> kind >> mode >> access >> pid >> where) || kind != "FLOCK") continue;
    unsigned major = 0, minor = 0;
    unsigned long long node = 0;
    if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &node) != 3) continue;
    if (major == ::major(st.st_dev) && minor == ::minor(st.st_dev) && node == st.st_ino)
      return std::strtol(pid.c_str(), nullptr, 10);
  }
  return -1;
}

}  // namespace

long LockVocabulary(std::string_view name) {
  std::string dir;
  try {
    dir = DirOf(ResolveLinks(name));
  } catch (const RuntimeError&) {
    return 0;  // a broken link is reported when the file is opened
  }
  if (dir.empty()) dir = ".";
  int fd = OpenRaw(dir, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return 0;
  FileHandle h(fd);
  if (os::Flock(fd, LOCK_EX | LOCK_NB) == 0) {
    lockHandle = std::move(h);
    return 0;
  }
  if (errno != EWOULDBLOCK) return 0;  // a file system without locks
  struct stat st;
  if (os::Fstat(fd, &st) != 0) return -1;
  return LockHolder(st);
}

#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

void RunError(int code, std::string_view place) { throw RuntimeError{code, std::string(place)}; }

void Halt(int code) { throw ProgramExit{code}; }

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

namespace {

std::string PlaceOf(std::string_view what, std::string_view name) {
  std::string s(what);
  s += ' ';
  s += name;
  return s;
}

// Writes all of `size` bytes at `offset` (or at the file offset when -1);
// returns 0 or the DOS error.
int WriteAll(int fd, const void* data, size_t size, off_t offset) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = offset >= 0 ? ::pwrite(fd, p, size, offset) : ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno);
    }
    if (n == 0) return dos_error::WriteFailed;
    p += n;
    size -= static_cast<size_t>(n);
    if (offset >= 0) offset += n;
  }
  return 0;
}

int OpenWith(std::string_view name, int flags) {
  std::string path(name);
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void RequireOpen(const RecordFile& f, std::string_view what) {
  if (f.Fd < 0) RunError(dos_error::FileNotOpen, PlaceOf(what, f.Name));
}

void SyncDirectory() {
  int dfd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace

// --- Record files ------------------------------------------------------------

void Assign(RecordFile& f, std::string_view name, size_t recSize) {
  f.Fd = -1;
  f.Name = std::string(name);
  f.RecSize = recSize;
  f.Pos = 0;
}

bool IsOpen(const RecordFile& f) { return f.Fd >= 0; }

int TryReset(RecordFile& f) {
  if (f.Fd >= 0) ::close(f.Fd);
  f.Fd = OpenWith(f.Name, O_RDWR);
  f.Pos = 0;
  if (f.Fd < 0) return DosErrorFromErrno(errno);
  struct stat st;
  if (::fstat(f.Fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(f.Fd);
    f.Fd = -1;
    return dos_error::AccessDenied;
  }
  return 0;
}

int TryRewrite(RecordFile& f) {
  if (f.Fd >= 0) ::close(f.Fd);
  f.Fd = OpenWith(f.Name, O_RDWR | O_CREAT | O_TRUNC);
  f.Pos = 0;
  if (f.Fd < 0) return DosErrorFromErrno(errno);
  return 0;
}

void Seek(RecordFile& f, int32_t record) {
  RequireOpen(f, "seek");
  if (record < 0) RunError(dos_error::ShortRead, PlaceOf("seek", f.Name));
  f.Pos = record;
}

void Read(RecordFile& f, void* record) {
  RequireOpen(f, "read");
  off_t at = static_cast<off_t>(f.Pos) * static_cast<off_t>(f.RecSize);
  size_t got = 0;
  char* p = static_cast<char*>(record);
  while (got < f.RecSize) {
    ssize_t n = ::pread(f.Fd, p + got, f.RecSize - got, at + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      RunError(DosErrorFromErrno(errno), PlaceOf("read", f.Name));
    }
    if (n == 0) RunError(dos_error::ShortRead, PlaceOf("read", f.Name));
    got += static_cast<size_t>(n);
  }
  ++f.Pos;
}

int32_t ReadRecords(RecordFile& f, void* records, int32_t count) {
  RequireOpen(f, "read");
  off_t at = static_cast<off_t>(f.Pos) * static_cast<off_t>(f.RecSize);
  size_t want = static_cast<size_t>(count) * f.RecSize, got = 0;
  char* p = static_cast<char*>(records);
  while (got < want) {
    ssize_t n = ::pread(f.Fd, p + got, want - got, at + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      RunError(DosErrorFromErrno(errno), PlaceOf("read", f.Name));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  int32_t whole = static_cast<int32_t>(got / f.RecSize);
  f.Pos += whole;
  return whole;
}

int TryWrite(RecordFile& f, const void* record) {
  if (f.Fd < 0) return dos_error::FileNotOpen;
  off_t at = static_cast<off_t>(f.Pos) * static_cast<off_t>(f.RecSize);
  int err = WriteAll(f.Fd, record, f.RecSize, at);
  if (err == 0) ++f.Pos;
  return err;
}

void Write(RecordFile& f, const void* record) {
  RequireOpen(f, "write");
  int err = TryWrite(f, record);
  if (err != 0) RunError(err, PlaceOf("write", f.Name));
}

void WriteRecords(RecordFile& f, const void* records, int32_t count) {
  RequireOpen(f, "write");
  off_t at = static_cast<off_t>(f.Pos) * static_cast<off_t>(f.RecSize);
  int err = WriteAll(f.Fd, records, static_cast<size_t>(count) * f.RecSize, at);
  if (err != 0) RunError(err, PlaceOf("write", f.Name));
  f.Pos += count;
}

int32_t FileSize(RecordFile& f) {
  RequireOpen(f, "size");
  struct stat st;
  if (::fstat(f.Fd, &st) != 0) RunError(DosErrorFromErrno(errno), PlaceOf("size", f.Name));
  return static_cast<int32_t>(st.st_size / static_cast<off_t>(f.RecSize));
}

int64_t FileBytes(RecordFile& f) {
  RequireOpen(f, "size");
  struct stat st;
  if (::fstat(f.Fd, &st) != 0) RunError(DosErrorFromErrno(errno), PlaceOf("size", f.Name));
  return static_cast<int64_t>(st.st_size);
}

int32_t FilePos(RecordFile& f) {
  RequireOpen(f, "position");
  return f.Pos;
}

bool Eof(RecordFile& f) {
  RequireOpen(f, "eof");
  struct stat st;
  if (::fstat(f.Fd, &st) != 0) RunError(DosErrorFromErrno(errno), PlaceOf("eof", f.Name));
  return static_cast<off_t>(f.Pos) * static_cast<off_t>(f.RecSize) >= st.st_size;
}

void Close(RecordFile& f) {
  RequireOpen(f, "close");
  int r = ::close(f.Fd);
  f.Fd = -1;
  if (r != 0 && errno != EINTR) RunError(DosErrorFromErrno(errno), PlaceOf("close", f.Name));
}

// --- Text files ----------------------------------------------------------------

namespace {

constexpr uint8_t CtrlZ = 26;

void RequireOpen(const TextFile& f, std::string_view what) {
  if (f.Fd < 0) RunError(dos_error::FileNotOpen, PlaceOf(what, f.Name));
}

// Makes sure at least one unread byte is buffered; false at the end.
bool Fill(TextFile& f) {
  if (f.BufPos < f.Buf.size()) return true;
  if (f.SawEnd) return false;
  f.Buf.resize(64 * 1024);
  f.BufPos = 0;
  for (;;) {
    ssize_t n = ::read(f.Fd, f.Buf.data(), f.Buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      f.Buf.clear();
      RunError(DosErrorFromErrno(errno), PlaceOf("read", f.Name));
    }
    f.Buf.resize(static_cast<size_t>(n));
    if (n == 0) f.SawEnd = true;
    return n > 0;
  }
}

void ResetText(TextFile& f, std::string_view name, int fd, bool writing) {
  f.Fd = fd;
  f.Name = std::string(name);
  f.Writing = writing;
  f.Buf.clear();
  f.BufPos = 0;
  f.SawEnd = false;
}

}  // namespace

int TryOpenRead(TextFile& f, std::string_view name) {
  int fd = OpenWith(name, O_RDONLY);
  if (fd < 0) {
    ResetText(f, name, -1, false);
    return DosErrorFromErrno(errno);
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    ResetText(f, name, -1, false);
    return dos_error::AccessDenied;
  }
  ResetText(f, name, fd, false);
  return 0;
}

void Create(TextFile& f, std::string_view name) {
  int fd = OpenWith(name, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) RunError(DosErrorFromErrno(errno), PlaceOf("create", name));
  ResetText(f, name, fd, true);
}

void OpenAppend(TextFile& f, std::string_view name) {
  int fd = OpenWith(name, O_WRONLY | O_APPEND);
  if (fd < 0) RunError(DosErrorFromErrno(errno), PlaceOf("append", name));
  ResetText(f, name, fd, true);
}

bool AtEnd(TextFile& f) {
  RequireOpen(f, "eof");
  if (!Fill(f)) return true;
  return static_cast<uint8_t>(f.Buf[f.BufPos]) == CtrlZ;
}

std::string ReadLineBytes(TextFile& f, size_t limit) {
  RequireOpen(f, "read");
  std::string line;
  while (Fill(f)) {
    uint8_t ch = static_cast<uint8_t>(f.Buf[f.BufPos]);
    if (ch == CtrlZ) break;  // left in place: the text ends here
    ++f.BufPos;
    if (ch == '\n') break;
    if (ch == '\r') {
      if (Fill(f) && f.Buf[f.BufPos] == '\n') ++f.BufPos;
      break;
    }
    if (line.size() < limit) line.push_back(static_cast<char>(ch));  // past the limit the rest is skipped
  }
  return line;
}

void WriteLine(TextFile& f, std::string_view bytes) {
  RequireOpen(f, "write");
  std::string out(bytes);
  out += "\r\n";
  int err = WriteAll(f.Fd, out.data(), out.size(), -1);
  if (err != 0) RunError(err, PlaceOf("write", f.Name));
}

void Close(TextFile& f) {
  RequireOpen(f, "close");
  int r = ::close(f.Fd);
  f.Fd = -1;
  f.Buf.clear();
  if (r != 0 && errno != EINTR) RunError(DosErrorFromErrno(errno), PlaceOf("close", f.Name));
}

// --- Whole-file replacement ------------------------------------------------------

namespace {

int CreateFresh(std::string_view tempName, int accessFlags) {
  std::string path(tempName);
  // unlink removes a link itself, never its target.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    RunError(DosErrorFromErrno(errno), PlaceOf("create", tempName));
  int fd = OpenWith(tempName, accessFlags | O_CREAT | O_EXCL | O_NOFOLLOW);
  if (fd < 0) RunError(DosErrorFromErrno(errno), PlaceOf("create", tempName));
  return fd;
}

void SyncAndRename(int fd, const std::string& from, std::string_view target) {
  std::string to(target);
  // The replacement keeps the access rights the learner gave the old file.
  struct stat old;
  if (::stat(to.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
  if (::fsync(fd) != 0) {
    int e = errno;
    ::close(fd);
    RunError(DosErrorFromErrno(e), PlaceOf("flush", from));
  }
  if (::close(fd) != 0 && errno != EINTR) RunError(DosErrorFromErrno(errno), PlaceOf("close", from));
  if (::rename(from.c_str(), to.c_str()) != 0) {
    int e = errno;
    ::unlink(from.c_str());
    RunError(DosErrorFromErrno(e), PlaceOf("rename", from));
  }
  SyncDirectory();
}

}  // namespace

void CreateTemp(RecordFile& f, std::string_view tempName, size_t recSize) {
  Assign(f, tempName, recSize);
  f.Fd = CreateFresh(tempName, O_RDWR);
}

void CreateTemp(TextFile& f, std::string_view tempName) {
  ResetText(f, tempName, CreateFresh(tempName, O_WRONLY), true);
}

void CommitTemp(RecordFile& f, std::string_view target) {
  RequireOpen(f, "flush");
  int fd = f.Fd;
  f.Fd = -1;
  SyncAndRename(fd, f.Name, target);
}

void CommitTemp(TextFile& f, std::string_view target) {
  RequireOpen(f, "flush");
  int fd = f.Fd;
  f.Fd = -1;
  SyncAndRename(fd, f.Name, target);
}

void CopyRest(RecordFile& from, RecordFile& to) {
  RequireOpen(from, "read");
  RequireOpen(to, "write");
  off_t in = static_cast<off_t>(from.Pos) * static_cast<off_t>(from.RecSize);
  off_t out = static_cast<off_t>(to.Pos) * static_cast<off_t>(to.RecSize);
  off_t copied = 0;
  std::string buf(1 << 20, '\0');
  for (;;) {
    ssize_t n = ::pread(from.Fd, buf.data(), buf.size(), in + copied);
    if (n < 0) {
      if (errno == EINTR) continue;
      RunError(DosErrorFromErrno(errno), PlaceOf("read", from.Name));
    }
    if (n == 0) break;
    int err = WriteAll(to.Fd, buf.data(), static_cast<size_t>(n), out + copied);
    if (err != 0) RunError(err, PlaceOf("write", to.Name));
    copied += n;
  }
  from.Pos += static_cast<int32_t>(copied / static_cast<off_t>(from.RecSize));
  to.Pos += static_cast<int32_t>(copied / static_cast<off_t>(to.RecSize));
}

void Reserve(RecordFile& f, int64_t bytes) {
  RequireOpen(f, "write");
  if (bytes <= 0) return;
  int r;
  do {
    r = ::fallocate(f.Fd, 0, 0, static_cast<off_t>(bytes));
  } while (r != 0 && errno == EINTR);
  if (r != 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
    RunError(DosErrorFromErrno(errno), PlaceOf("write", f.Name));
}

void StartWriteback(RecordFile& f, int32_t record, int32_t count) {
  if (f.Fd < 0 || count <= 0) return;
  const off_t rec = static_cast<off_t>(f.RecSize);
  ::sync_file_range(f.Fd, record * rec, count * rec, SYNC_FILE_RANGE_WRITE);
}

void DiscardTemp(RecordFile& f) noexcept {
  if (f.Fd >= 0) ::close(f.Fd);
  f.Fd = -1;
  if (!f.Name.empty()) ::unlink(f.Name.c_str());
}

void DiscardTemp(TextFile& f) noexcept {
  if (f.Fd >= 0) ::close(f.Fd);
  f.Fd = -1;
  f.Buf.clear();
  if (!f.Name.empty()) ::unlink(f.Name.c_str());
}

bool FileExists(std::string_view name) {
  struct stat st;
  std::string path(name);
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int CheckReplaceable(std::string_view name) {
  std::string p(name);
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) {
    if (errno == ENOENT) return 0;
    return DosErrorFromErrno(errno);
  }
  if (S_ISDIR(st.st_mode)) return dos_error::AccessDenied;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return dos_error::AccessDenied;
  if (::access(p.c_str(), W_OK) != 0) return DosErrorFromErrno(errno);
  return 0;
}

void CreateReplacement(TextFile& f, std::string_view target, std::string_view tempName) {
  int refused = CheckReplaceable(target);
  if (refused != 0) RunError(refused, PlaceOf("rewrite", target));
  CreateTemp(f, tempName);
}

void Flush(RecordFile& f) {
  RequireOpen(f, "flush");
  if (::fsync(f.Fd) != 0) RunError(DosErrorFromErrno(errno), PlaceOf("flush", f.Name));
}

void Flush(TextFile& f) {
  RequireOpen(f, "flush");
  if (::fsync(f.Fd) != 0) RunError(DosErrorFromErrno(errno), PlaceOf("flush", f.Name));
}

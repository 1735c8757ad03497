// The file layer on POSIX: the calls of file_system.h and what else differs
// between systems; the rest is files_common.cpp. Every system call goes
// through os:: (os_calls.h), so that tests can make any one of them fail, or
// stop the process there.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix/dos_errors.h"
#include "platform/posix/os_calls.h"
#include "platform/signals.h"

using file_system::DirOf;
using file_system::PlaceOf;
using file_system::ResolveLinks;


namespace {

int LastError() { return posix_errors::DosErrorFromErrno(errno); }

int Fd(const FileHandle& h) { return static_cast<int>(h.Os()); }

int OpenRaw(const std::string& path, int flags, mode_t mode = 0666) {
  int fd;
  do {
    fd = os::Open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Where a name leads. Links are followed part by part, from folders held
// open, and each only where it belongs to the user the program runs as or
// to the owner of the folder holding it: the rule the kernel applies in
// sticky folders, here in every folder. A link planted by anyone else is
// not followed: the name then leads to that link itself, which is no
// regular file.
struct Resolved {
  std::string Path;   // no link on the way; the last part a link only when not followed
  FileHandle Folder;  // the folder holding it, when that was reached
  std::string Last;   // its name there
  struct stat St {};
  bool Exists = false;
};

int OpenFolderAt(int dir, const char* name, FileHandle& out) {
  int fd;
  do {
    fd = os::Openat(dir, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return LastError();
  out = FileHandle(fd);
  return 0;
}

std::string Joined(std::string path, const std::vector<std::string>& parts, size_t from) {
  for (size_t k = from; k < parts.size(); ++k) {
    if (k > from) path += '/';
    path += parts[k];
  }
  return path;
}

// 0 or the DOS error of a part that could not be looked at.
int Resolve(std::string_view name, Resolved& out, bool followLast = true) {
  out = Resolved{};
  auto split = [](std::string_view text, std::vector<std::string>& into) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= text.size()) {
      size_t slash = text.find('/', at);
      if (slash == std::string_view::npos) slash = text.size();
      std::string part(text.substr(at, slash - at));
      if (!part.empty() && part != ".") parts.push_back(part);
      at = slash + 1;
    }
    into.insert(into.begin(), parts.begin(), parts.end());
  };
  std::vector<std::string> todo;
  split(name, todo);
  std::string path;
  FileHandle folder;
  uid_t folderOwner = 0;
  auto enter = [&](int dir, const char* part) {
    FileHandle next;
    if (int err = OpenFolderAt(dir, part, next); err != 0) return err;
    struct stat st;
    if (os::Fstat(static_cast<int>(next.Os()), &st) != 0) return LastError();
    folder = std::move(next);
    folderOwner = st.st_uid;
    return 0;
  };
  auto startAt = [&](bool root) {
    path.clear();
    if (root) path.push_back('/');
    return enter(AT_FDCWD, root ? "/" : ".");
  };
  if (int err = startAt(!name.empty() && name[0] == '/'); err != 0) return err;
  const uid_t self = ::geteuid();
  int hops = 0;
  // The first link followed that is not the user's own, as it was found,
  // and the owners of all such links: the name leads where they point only
  // if the file there (or the folder it would be made in) belongs to each
  // of them; otherwise it leads to that first link itself.
  Resolved firstForeign;
  bool sawForeign = false;
  std::vector<uid_t> foreignOwners;
  auto intoOwnersFiles = [&](uid_t owner) {
    for (uid_t o : foreignOwners)
      if (o != owner) return false;
    return true;
  };
  auto settle = [&](int err) {
    if (err != 0 || !sawForeign) return err;
    uid_t owner = folderOwner;
    if (out.Exists) owner = out.St.st_uid;
    if (!intoOwnersFiles(owner)) out = std::move(firstForeign);
    return 0;
  };
  while (!todo.empty()) {
    const std::string part = todo.front();
    todo.erase(todo.begin());
    const int dir = static_cast<int>(folder.Os());
    if (part == "..") {
      if (int err = enter(dir, ".."); err != 0) return err;
      // Every part so far is a real folder, so ".." is the one holding it.
      if (path.empty() || path == "/") {
        if (path.empty()) path = "../";
      } else if (path.size() >= 3 && path.compare(path.size() - 3, 3, "../") == 0) {
        path += "../";
      } else {
        path.erase(path.rfind('/', path.size() - 2) + 1);
      }
      continue;
    }
    struct stat st;
    if (os::Fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return LastError();
      // Nothing there (yet): the name as it stands.
      out.Exists = false;
      if (todo.empty()) {
        out.Folder = std::move(folder);
        out.Last = part;
      }
      todo.insert(todo.begin(), part);
      out.Path = Joined(path, todo, 0);
      return settle(0);
    }
    // The name's own last part, when it is not to be followed, is taken as it is.
    const bool follow = followLast || !todo.empty();
    if (follow && S_ISLNK(st.st_mode) && (st.st_uid == self || st.st_uid == folderOwner)) {
      if (++hops > 40) return dos_error::PathNotFound;
      if (st.st_uid != self) {
        if (!sawForeign) {
          sawForeign = true;
          firstForeign.Path = path + part;
          int copy = ::fcntl(static_cast<int>(folder.Os()), F_DUPFD_CLOEXEC, 0);
          if (copy < 0) return LastError();
          firstForeign.Folder = FileHandle(copy);
          firstForeign.Last = part;
          firstForeign.St = st;
          firstForeign.Exists = true;
        }
        foreignOwners.push_back(st.st_uid);
      }
      char buf[PATH_MAX];
      ssize_t n = os::Readlinkat(dir, part.c_str(), buf, sizeof buf);
      if (n < 0) return LastError();
      const std::string link(buf, static_cast<size_t>(n));
      split(link, todo);
      if (!link.empty() && link[0] == '/')
        if (int err = startAt(true); err != 0) return err;
      continue;
    }
    if (todo.empty() || S_ISLNK(st.st_mode)) {
      out.Path = path;
      out.Path += part;
      out.Folder = std::move(folder);
      out.Last = part;
      out.St = st;
      out.Exists = true;
      return settle(0);
    }
    if (!S_ISDIR(st.st_mode)) {
      // A file where a folder is named: the calls on the name report it.
      todo.insert(todo.begin(), part);
      out.Path = Joined(path, todo, 0);
      return settle(0);
    }
    if (int err = enter(dir, part.c_str()); err != 0) return err;
    path += part;
    path += '/';
  }
  // A name of folders only (".", ".."): the folder itself.
  out.Path = path.empty() ? "." : path;
  out.Exists = true;
  if (os::Fstat(static_cast<int>(folder.Os()), &out.St) != 0) return LastError();
  return settle(0);
}

// What an open without following links gave: kept in `out` when it is a
// regular file; a link (ELOOP) or anything else is refused with 5.
int KeepIfRegular(int fd, FileHandle& out) {
  if (fd < 0) return errno == ELOOP ? dos_error::AccessDenied : LastError();
  FileHandle h(fd);
  struct stat st;
  if (os::Fstat(fd, &st) != 0) return LastError();
  if (!S_ISREG(st.st_mode)) return dos_error::AccessDenied;
  out = std::move(h);
  return 0;
}

// Opens `path` only when it is a regular file: a FIFO, a socket, a device
// or a link not followed is refused with 5 before any open could block on
// it. Returns 0 or the error.
int OpenRegular(const std::string& path, int flags, FileHandle& out) {
  Resolved r;
  if (int err = Resolve(path, r); err != 0) return err;
  if (r.Exists && !S_ISREG(r.St.st_mode)) return dos_error::AccessDenied;
  int fd;
  do {
    fd = r.Folder.IsOpen()
             ? os::Openat(static_cast<int>(r.Folder.Os()), r.Last.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC)
             : os::Open(r.Path.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  // A link that took the name since it was looked at is not followed.
  return KeepIfRegular(fd, out);
}

// Writes all of `size` bytes at `offset`, or where the file ends for an
// offset below 0 (a descriptor opened to append); 0 or the DOS error.
int WriteAll(int fd, const void* data, size_t size, off_t offset) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = offset < 0 ? os::Write(fd, p, size) : os::Pwrite(fd, p, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (n == 0) return dos_error::WriteFailed;
    p += n;
    size -= static_cast<size_t>(n);
    if (offset >= 0) offset += n;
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

// Makes the directory's latest changes (a rename, a new or removed name)
// durable. File systems that cannot flush a directory need not.
int SyncDirectory(const std::string& pathInIt) {
  std::string dir = DirOf(pathInIt);
  if (dir.empty()) dir.push_back('.');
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

int FileHandle::Close() {
  if (os_ == -1) return 0;
  int fd = static_cast<int>(Release());
  // A close that is interrupted has still closed the descriptor on Linux.
  if (os::Close(fd) != 0 && errno != EINTR) return LastError();
  return 0;
}

// --- What the shared layer asks ------------------------------------------------


namespace file_system {

void (*AfterResolve)(std::string_view name) = nullptr;

int OpenRegular(const std::string& path, Access access, FileHandle& out) {
  const int flags = access == Access::Read ? O_RDONLY : access == Access::Write ? O_WRONLY : O_RDWR;
  return ::OpenRegular(path, flags, out);
}

int WriteAt(const FileHandle& h, const void* data, size_t size, int64_t offset) {
  return WriteAll(Fd(h), data, size, static_cast<off_t>(offset));
}

int64_t ReadAt(const FileHandle& h, void* data, size_t size, int64_t offset, int& err) {
  return ReadUpTo(Fd(h), data, size, static_cast<off_t>(offset), err);
}

int64_t ReadNext(const FileHandle& h, void* data, size_t size, int& err) {
  for (;;) {
    ssize_t n = os::Read(Fd(h), data, size);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    err = LastError();
    return -1;
  }
}

// A file without any write permission bit is read-only also for root, as
// for every other file the program writes.
int OpenAppend(const std::string& path, FileHandle& out) {
  FileHandle h;
  if (int err = ::OpenRegular(path, O_WRONLY | O_APPEND, h); err != 0) return err;
  struct stat st;
  if (os::Fstat(Fd(h), &st) != 0) return LastError();
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return dos_error::AccessDenied;
  out = std::move(h);
  return 0;
}

int Append(const FileHandle& h, const void* data, size_t size) { return WriteAll(Fd(h), data, size, -1); }

// Tried without blocking and, while another holds the lock, again after a
// short nap on the signals' wake pipe: a signal that asks to end ends the
// wait at once, also one that lands just after a look at the signals.
int LockExclusive(const FileHandle& h) {
  for (;;) {
    signals::Check();
    if (os::Flock(Fd(h), LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return 0;  // no locks here
    if (errno != EWOULDBLOCK) return LastError();
    signals::Nap(20);
  }
}

int SizeOf(const FileHandle& h, int64_t& bytes) {
  struct stat st;
  if (os::Fstat(Fd(h), &st) != 0) return LastError();
  bytes = static_cast<int64_t>(st.st_size);
  return 0;
}

int Identify(const FileHandle& h, FileIdentity& identity) {
  struct stat st;
  if (os::Fstat(Fd(h), &st) != 0) return LastError();
  identity = FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true};
  return 0;
}

int Flush(const FileHandle& h) { return FsyncFd(Fd(h)); }

int CreateNew(const std::string& path, Access access, FileHandle& out) {
  return CreateExclusive(path, access == Access::Read ? O_RDONLY : access == Access::Write ? O_WRONLY : O_RDWR, out);
}

int Remove(const std::string& path) { return os::Unlink(path.c_str()) == 0 ? 0 : LastError(); }

int MoveName(const std::string& from, const std::string& to) {
  return os::Rename(from.c_str(), to.c_str()) == 0 ? 0 : LastError();
}

int SyncFolderOf(const std::string& path) { return SyncDirectory(path); }

int Cut(const FileHandle& h, int64_t bytes) {
  int r;
  do {
    r = os::Ftruncate(Fd(h), static_cast<off_t>(bytes));
  } while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : LastError();
}

// The directory part of a path, with its slash; empty for the current one.
std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a name leads to: symbolic links the user may trust are followed,
// however many, to the name of their final target (which need not exist
// yet); see Resolve.
std::string ResolveLinks(std::string_view name) {
  Resolved r;
  if (int err = Resolve(name, r); err != 0) RunError(err, PlaceOf("open", name));
  return r.Path;
}

}  // namespace file_system

// --- Record files ------------------------------------------------------------

namespace {

void RequireOpen(const RecordFile& f, std::string_view what) {
  if (!f.Handle.IsOpen()) RunError(dos_error::FileNotOpen, PlaceOf(what, f.Name));
}

off_t OffsetOf(const RecordFile& f, int32_t record) {
  return static_cast<off_t>(record) * static_cast<off_t>(f.RecSize);
}

}  // namespace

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

// --- Files of the program's own, in a held folder ---------------------------------

namespace {

int HeldFd(const HeldFolder& in) { return in.Handle.IsOpen() ? static_cast<int>(in.Handle.Os()) : AT_FDCWD; }

// A part of a name that no earlier run could have guessed and taken.
std::string UniquePart() {
  uint64_t v = 0;
  if (::getrandom(&v, sizeof v, 0) != static_cast<ssize_t>(sizeof v))
    v = static_cast<uint64_t>(::getpid()) << 32 ^ static_cast<uint64_t>(::time(nullptr));
  char buf[17];
  static_cast<void>(std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v)));  // 16 digits fit
  return buf;
}

enum class Kind { Missing, Ours, Other };

// What is at `leaf`, never following a link. `err` gets the DOS error of a
// look that failed (then Other).
Kind KindAt(const HeldFolder& in, const std::string& leaf, int& err, struct stat* out = nullptr) {
  err = 0;
  struct stat st;
  if (os::Fstatat(HeldFd(in), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return Kind::Missing;
    err = LastError();
    return Kind::Other;
  }
  if (out != nullptr) *out = st;
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() ? Kind::Ours : Kind::Other;
}

int SyncHeld(const HeldFolder& in) {
  if (!in.Handle.IsOpen()) return SyncDirectory("./");
  int r;
  do {
    r = os::Fsync(HeldFd(in));
  } while (r != 0 && errno == EINTR);
  // A folder held only to be walked from, or one a file system cannot flush.
  if (r != 0 && errno != EINVAL && errno != ENOTSUP && errno != EBADF) return LastError();
  return 0;
}

}  // namespace

namespace {

int Hold(std::string_view name, HeldFolder& out, std::string& leaf, bool followLast) {
  Resolved r;
  if (int err = Resolve(name, r, followLast); err != 0) return err;
  if (!r.Folder.IsOpen() || r.Last.empty()) return r.Exists ? dos_error::PathNotFound : dos_error::FileNotFound;
  // Opened for reading as well, so that the folder itself can be flushed.
  int fd;
  do {
    fd = os::Openat(static_cast<int>(r.Folder.Os()), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  out.Handle = fd >= 0 ? FileHandle(fd) : std::move(r.Folder);
  out.Path = DirOf(r.Path);
  leaf = r.Last;
  if (file_system::AfterResolve != nullptr) file_system::AfterResolve(name);
  return 0;
}

}  // namespace

int HoldFolderOf(std::string_view name, HeldFolder& out, std::string& leaf) { return Hold(name, out, leaf, true); }

int HoldFolderOfName(std::string_view name, HeldFolder& out, std::string& leaf) { return Hold(name, out, leaf, false); }

namespace {

// The read-only rule at `leaf` of a held folder, a link there not followed.
int CheckReplaceableAt(const HeldFolder& in, const std::string& leaf) {
  struct stat st;
  if (os::Fstatat(HeldFd(in), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return 0;
    return LastError();
  }
  if (!S_ISREG(st.st_mode)) return dos_error::AccessDenied;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return dos_error::AccessDenied;
  if (os::Faccessat(HeldFd(in), leaf.c_str(), W_OK) != 0) return LastError();
  return 0;
}

// `leaf` where that name is free or holds something of the user's own,
// else the name with a part no one had.
std::string FreeLeaf(const HeldFolder& in, std::string_view leaf) {
  std::string name(leaf);
  for (;;) {
    struct stat st;
    if (os::Fstatat(HeldFd(in), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid == ::geteuid()) return name;
    name = std::string(leaf) + '.' + UniquePart();
  }
}

}  // namespace

namespace {

// ReadOwnFile, with what the open file's fstat says in `st`.
int ReadOwnAt(const HeldFolder& in, const std::string& name, std::string& bytes, struct stat& st) {
  bytes.clear();
  int err = 0;
  switch (KindAt(in, name, err, &st)) {
    case Kind::Missing: return dos_error::FileNotFound;
    case Kind::Other: return err != 0 ? err : NotOurs;
    case Kind::Ours: break;
  }
  int fd;
  do {
    fd = os::Openat(HeldFd(in), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ELOOP ? NotOurs : errno == ENOENT ? dos_error::FileNotFound : LastError();
  FileHandle h(fd);
  // The file opened must be the one looked at: another one swapped in is not ours.
  if (os::Fstat(fd, &st) != 0) return LastError();
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return NotOurs;
  char buf[64 * 1024];
  for (;;) {
    ssize_t n = os::Read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      bytes.clear();
      return LastError();
    }
    if (n == 0) return 0;
    bytes.append(buf, static_cast<size_t>(n));
  }
}

}  // namespace

int ReadOwnFile(const HeldFolder& in, std::string_view leaf, std::string& bytes) {
  struct stat st;
  return ReadOwnAt(in, std::string(leaf), bytes, st);
}

// Kill: no file, the old one of ours, or the new one whole. Power cut: the
// same, as the file and then its folder are flushed.
int WriteOwnFile(const HeldFolder& in, std::string_view leaf, std::string_view bytes, std::string& made) {
  std::string name(leaf);
  int err = 0;
  switch (KindAt(in, name, err)) {
    case Kind::Missing: break;
    case Kind::Ours:
      if (os::Unlinkat(HeldFd(in), name.c_str()) != 0 && errno != ENOENT) return LastError();
      break;
    case Kind::Other:
      if (err != 0) return err;
      name = std::string(leaf) + '.' + UniquePart();
      break;
  }
  int fd;
  do {
    fd = os::Openat(HeldFd(in), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return LastError();
  FileHandle h(fd);
  err = WriteAll(fd, bytes.data(), bytes.size(), 0);
  if (err == 0) err = FsyncFd(fd);
  if (err == 0) err = h.Close();
  if (err == 0) err = SyncHeld(in);
  if (err != 0) {
    h.Close();
    os::Unlinkat(HeldFd(in), name.c_str());
    return err;
  }
  made = name;
  return 0;
}

// Kill: all or none, as the bytes go in one write. Power cut: also a first part.
int AppendOwnFile(const HeldFolder& in, std::string_view leaf, std::string_view bytes) {
  const std::string name(leaf);
  int fd;
  do {
    fd = os::Openat(HeldFd(in), name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == ELOOP ? NotOurs : LastError();
  FileHandle h(fd);
  struct stat st;
  if (os::Fstat(fd, &st) != 0) return LastError();
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return NotOurs;
  int err = WriteAll(fd, bytes.data(), bytes.size(), -1);
  if (err == 0) err = FsyncFd(fd);
  if (err == 0) err = h.Close();
  return err;
}

int RemoveOwnFile(const HeldFolder& in, std::string_view leaf) {
  const std::string name(leaf);
  int err = 0;
  switch (KindAt(in, name, err)) {
    case Kind::Missing: return 0;
    case Kind::Other: return err != 0 ? err : NotOurs;
    case Kind::Ours: break;
  }
  if (os::Unlinkat(HeldFd(in), name.c_str()) != 0) return errno == ENOENT ? 0 : LastError();
  return SyncHeld(in);
}

namespace file_system {

int OpenRegularIn(const HeldFolder& in, const std::string& leaf, Access access, FileHandle& out) {
  const int flags = access == Access::Read ? O_RDONLY : access == Access::Write ? O_WRONLY : O_RDWR;
  int fd;
  do {
    fd = os::Openat(HeldFd(in), leaf.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return KeepIfRegular(fd, out);
}

int CreateNewIn(const HeldFolder& in, const std::string& leaf, Access access, FileHandle& out) {
  // unlinkat removes a link itself, never its target.
  if (os::Unlinkat(HeldFd(in), leaf.c_str()) != 0 && errno != ENOENT) return LastError();
  const int flags = access == Access::Read ? O_RDONLY : access == Access::Write ? O_WRONLY : O_RDWR;
  int fd;
  do {
    fd = os::Openat(HeldFd(in), leaf.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return LastError();
  out = FileHandle(fd);
  return 0;
}

int RemoveIn(const HeldFolder& in, const std::string& leaf) {
  return os::Unlinkat(HeldFd(in), leaf.c_str()) == 0 ? 0 : LastError();
}

int MoveIn(const HeldFolder& in, const std::string& from, const std::string& to) {
  return os::Renameat(HeldFd(in), from.c_str(), HeldFd(in), to.c_str()) == 0 ? 0 : LastError();
}

int SyncFolder(const HeldFolder& in) { return SyncHeld(in); }

std::string FreeNameIn(const HeldFolder& in, std::string_view leaf) { return FreeLeaf(in, leaf); }

}  // namespace file_system

int RemoveOwnLink(const HeldFolder& in, std::string_view leaf) {
  const std::string name(leaf);
  struct stat st;
  if (os::Fstatat(HeldFd(in), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : LastError();
  if (!S_ISLNK(st.st_mode) || st.st_uid != ::geteuid()) return NotOurs;
  if (os::Unlinkat(HeldFd(in), name.c_str()) != 0) return errno == ENOENT ? 0 : LastError();
  return SyncHeld(in);
}

int OwnFilesNamed(const HeldFolder& in, std::string_view leaf, std::vector<std::string>& names) {
  names.clear();
  int err = 0;
  if (KindAt(in, std::string(leaf), err) == Kind::Ours) names.emplace_back(leaf);
  if (err != 0) return err;
  int fd;
  do {
    fd = os::Openat(HeldFd(in), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return LastError();
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) {
    err = LastError();
    ::close(fd);
    return err;
  }
  const std::string prefix = std::string(leaf) + ".";
  std::vector<std::string> others;
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
      if (KindAt(in, name, err) == Kind::Ours) others.push_back(name);
      if (err != 0) break;
    }
    errno = 0;
  }
  if (err == 0 && errno != 0) err = LastError();
  ::closedir(d);
  std::sort(others.begin(), others.end());
  names.insert(names.end(), others.begin(), others.end());
  return err;
}

// Kill or power cut: the old name or the new one.
int SetOwnAside(const HeldFolder& in, std::string_view leaf, std::string_view aside, bool replaceOwn) {
  const std::string from(leaf);
  std::string to(aside);
  int err = 0;
  if (KindAt(in, from, err) != Kind::Ours) return err;
  const Kind there = KindAt(in, to, err);
  if (there == Kind::Other && err != 0) return err;
  int r;
  if (there == Kind::Other || (there == Kind::Ours && !replaceOwn)) {
    // Another's file of that name stays; ours goes beside it.
    do {
      to = std::string(aside) + '.' + UniquePart();
      r = os::RenameatNoReplace(HeldFd(in), from.c_str(), HeldFd(in), to.c_str());
    } while (r != 0 && errno == EEXIST);
  } else {
    r = os::Renameat(HeldFd(in), from.c_str(), HeldFd(in), to.c_str());
  }
  if (r != 0) return LastError();
  return SyncHeld(in);
}

// --- Whole-file replacement ------------------------------------------------------

void Replacement::Start(std::string_view target, std::string_view tempName, size_t recSize) {
  target_ = folder_.Path + leaf_;
  int refused = CheckReplaceableAt(folder_, leaf_);
  if (refused != 0) RunError(refused, PlaceOf("rewrite", target));
  tempLeaf_ = FreeLeaf(folder_, tempName);
  temp_.Name = folder_.Path + tempLeaf_;
  temp_.RecSize = recSize;
  temp_.Pos = 0;
  // A stale one of ours goes first: unlinkat removes a link itself, never its target.
  if (os::Unlinkat(HeldFd(folder_), tempLeaf_.c_str()) != 0 && errno != ENOENT)
    RunError(LastError(), PlaceOf("create", tempName));
  int fd;
  do {
    fd = os::Openat(HeldFd(folder_), tempLeaf_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) RunError(LastError(), PlaceOf("create", tempName));
  temp_.Handle = FileHandle(fd);
}

Replacement::~Replacement() {
  if (committed_) return;
  temp_.Handle.Close();
  os::Unlinkat(HeldFd(folder_), tempLeaf_.c_str());
}

// Kill or power cut at any moment: the old file or the new one under the
// target's name, and at most the temporary beside it.
void Replacement::Commit(RecordFile* /*replaced: renamed over while open*/) {
  RequireOpen(temp_, "flush");
  Drain();
  // A signal that asks to end discards the replacement rather than waiting
  // for a long flush to finish it.
  signals::Check();
  const int fd = Fd(temp_.Handle);
  // The replacement keeps the access rights the learner gave the old file.
  struct stat old;
  // A target not there yet has no rights to keep. A file system without such
  // rights (FAT) refuses them; its files all have the rights of the mount,
  // the old one's too.
  if (os::Fstatat(HeldFd(folder_), leaf_.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) RunError(LastError(), PlaceOf("rewrite", target_));
  } else if (S_ISREG(old.st_mode) && os::Fchmod(fd, old.st_mode & 07777) != 0 && errno != EPERM &&
             errno != EOPNOTSUPP) {
    RunError(LastError(), PlaceOf("rewrite", temp_.Name));
  }
  int err = FsyncFd(fd);
  if (err != 0) RunError(err, PlaceOf("flush", temp_.Name));
  err = temp_.Handle.Close();
  if (err != 0) RunError(err, PlaceOf("close", temp_.Name));
  if (os::Renameat(HeldFd(folder_), tempLeaf_.c_str(), HeldFd(folder_), leaf_.c_str()) != 0)
    RunError(LastError(), PlaceOf("rename", temp_.Name));
  committed_ = true;
  if (err = SyncHeld(folder_); err != 0) RunError(err, PlaceOf("flush", target_));
}

// --- Plain file operations ------------------------------------------------------

bool FileExists(std::string_view name) {
  Resolved r;
  return Resolve(name, r) == 0 && r.Exists && S_ISREG(r.St.st_mode);
}

FileIdentity IdentityOf(std::string_view name) {
  Resolved r;
  if (Resolve(name, r) != 0 || !r.Exists) return FileIdentity{};
  return FileIdentity{static_cast<uint64_t>(r.St.st_dev), static_cast<uint64_t>(r.St.st_ino), true};
}

int CheckReplaceable(std::string_view name) {
  HeldFolder folder;
  std::string leaf;
  if (int err = HoldFolderOf(name, folder, leaf); err != 0) return err == dos_error::FileNotFound ? 0 : err;
  return CheckReplaceableAt(folder, leaf);
}

namespace {

int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + static_cast<int64_t>(t.tv_nsec);
}

}  // namespace

// Another user's file in its place (a shared folder) is none of ours.
bool ReadRegularFile(std::string_view name, std::string& bytes, int64_t& modified) {
  bytes.clear();
  HeldFolder folder;
  std::string leaf;
  if (HoldFolderOfName(name, folder, leaf) != 0) return false;
  struct stat st;
  if (ReadOwnAt(folder, leaf, bytes, st) != 0) return false;
  modified = Nanoseconds(st.st_mtim);
  return true;
}

int64_t ModifiedTime(std::string_view name) {
  Resolved r;
  if (Resolve(name, r) != 0 || !r.Exists || !S_ISREG(r.St.st_mode)) return -1;
  return Nanoseconds(r.St.st_mtim);
}

namespace {

// What is at `leaf` of the held folder, a link there not followed.
bool StatIn(const HeldFolder& in, std::string_view leaf, struct stat& st) {
  return os::Fstatat(HeldFd(in), std::string(leaf).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

bool FileExistsIn(const HeldFolder& in, std::string_view leaf) {
  struct stat st;
  return StatIn(in, leaf, st) && S_ISREG(st.st_mode);
}

FileIdentity IdentityIn(const HeldFolder& in, std::string_view leaf) {
  struct stat st;
  if (!StatIn(in, leaf, st)) return FileIdentity{};
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true};
}

int64_t ModifiedTimeIn(const HeldFolder& in, std::string_view leaf) {
  struct stat st;
  if (!StatIn(in, leaf, st) || !S_ISREG(st.st_mode)) return -1;
  return Nanoseconds(st.st_mtim);
}

// --- One program per vocabulary --------------------------------------------------

namespace {

// The lock lives on the folder that holds the vocabulary, which stays the same
// file while ZORVA.DAT itself is replaced; held until the process ends.
FileHandle lockHandle;

// The process holding a lock on the file (device, node), from the kernel's table.
long HolderInTable(const struct stat& st, const std::string& table) {
  std::istringstream lines(table);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("->") != std::string::npos) continue;  // a waiter, not a holder
    std::istringstream words(line);
    std::string number, kind, mode, access, pid, where;
    if (!(words >> number >> kind >> mode >> access >> pid >> where) || kind != "FLOCK") continue;
    // MAJOR:MINOR:INODE, the first two in hexadecimal.
    char* end = nullptr;
    const unsigned long major = std::strtoul(where.c_str(), &end, 16);
    if (*end != ':') continue;
    const unsigned long minor = std::strtoul(end + 1, &end, 16);
    if (*end != ':') continue;
    const unsigned long long node = std::strtoull(end + 1, &end, 10);
    if (*end != '\0') continue;
    if (major == ::major(st.st_dev) && minor == ::minor(st.st_dev) && node == st.st_ino)
      return std::strtol(pid.c_str(), nullptr, 10);
  }
  return -1;
}

// The kernel hands /proc/locks out a page at a time and starts each page
// anew by line number, so locks that other processes drop meanwhile can
// shift the holder's line past a page edge; a few reads make that unlikely.
long LockHolder(const struct stat& st) {
  std::string table;
  for (int tries = 0; tries < 5; ++tries) {
    if (!ReadWholeFile("/proc/locks", table)) return -1;
    const long holder = HolderInTable(st, table);
    if (holder != -1) return holder;
  }
  return -1;
}

}  // namespace

long LockVocabulary(std::string_view name) {
  HeldFolder folder;
  std::string leaf;
  // A broken link or a missing folder is reported when the file is opened.
  if (HoldFolderOf(name, folder, leaf) != 0) return 0;
  const int fd = HeldFd(folder);
  if (os::Flock(fd, LOCK_EX | LOCK_NB) == 0) {
    lockHandle = std::move(folder.Handle);
    return 0;
  }
  if (errno != EWOULDBLOCK) return 0;  // a file system without locks
  struct stat st;
  if (os::Fstat(fd, &st) != 0) return -1;
  return LockHolder(st);
}

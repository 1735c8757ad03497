#include "support/faulty_os.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <map>
#include <string>

#include "platform/posix/os_calls.h"

namespace faulty_os {
namespace {

Mode mode = Mode::Off;
long target = 0;
std::atomic<long> calls = 0;  // the ordering's threads make calls too
int injected = 0;
bool fired = false;

// The disk as a power cut would leave the current directory.
struct DurableFile {
  bool Link = false;
  std::string Bytes;  // contents, or the link's target
  mode_t Perm = 0644;
};
ino_t dirNode = 0;
std::map<std::string, ino_t> durableNames;
std::map<ino_t, DurableFile> durableContents;

std::string ContentsOf(int fd) {
  std::string out;
  char buf[65536];
  off_t at = 0;
  for (;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    at += n;
  }
  return out;
}

// name -> node of every entry of the current directory.
std::map<std::string, ino_t> ListNames() {
  std::map<std::string, ino_t> names;
  DIR* d = ::opendir(".");
  if (d == nullptr) return names;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (::lstat(name.c_str(), &st) == 0) names[name] = st.st_ino;
  }
  ::closedir(d);
  return names;
}

void CaptureFile(const std::string& name, ino_t node) {
  struct stat st;
  if (::lstat(name.c_str(), &st) != 0) return;
  DurableFile f;
  f.Perm = st.st_mode & 07777;
  if (S_ISLNK(st.st_mode)) {
    char buf[4096];
    ssize_t n = ::readlink(name.c_str(), buf, sizeof buf);
    f.Link = true;
    f.Bytes.assign(buf, n > 0 ? static_cast<size_t>(n) : 0);
  } else if (S_ISREG(st.st_mode)) {
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    f.Bytes = ContentsOf(fd);
    ::close(fd);
  } else {
    return;
  }
  durableContents[node] = f;
}

void SnapshotDirectory() {
  struct stat st;
  ::stat(".", &st);
  dirNode = st.st_ino;
  durableNames = ListNames();
  durableContents.clear();
  for (const auto& [name, node] : durableNames) CaptureFile(name, node);
}

std::vector<Folder> flushedFolders;

// What fsync makes durable: a file's contents, or a directory's names.
void RecordFlush(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    flushedFolders.push_back(Folder{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)});
    if (mode == Mode::PowerCut && st.st_ino == dirNode) durableNames = ListNames();
    return;
  }
  if (mode != Mode::PowerCut) return;
  if (!S_ISREG(st.st_mode)) return;
  // The descriptor may be write-only; read the file through another one.
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  int rd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
  if (rd < 0) return;
  DurableFile f;
  f.Bytes = ContentsOf(rd);
  f.Perm = st.st_mode & 07777;
  ::close(rd);
  durableContents[st.st_ino] = f;
}

// Files keep their node numbers across a power cut, as on a real disk: each
// file still there is put back in place, only files the disk never held
// are made anew.
[[noreturn]] void CutPower() {
  const std::string aside = ".power-cut-";
  for (const auto& [name, node] : ListNames()) ::rename(name.c_str(), (aside + std::to_string(node)).c_str());
  for (const auto& [name, node] : durableNames) {
    const std::string parked = aside + std::to_string(node);
    auto it = durableContents.find(node);
    const DurableFile* f = it == durableContents.end() ? nullptr : &it->second;
    struct stat st;
    if (::lstat(parked.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) {
        int fd = ::open(parked.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd >= 0) {
          // No flushed contents: the name reached the disk, the bytes never did.
          if (f != nullptr) {
            ssize_t ignored = ::write(fd, f->Bytes.data(), f->Bytes.size());
            (void)ignored;
            ::fchmod(fd, f->Perm);
          }
          ::close(fd);
        }
      }
      ::rename(parked.c_str(), name.c_str());
      continue;
    }
    if (f != nullptr && f->Link) {
      if (::symlink(f->Bytes.c_str(), name.c_str()) != 0) std::perror("symlink");
      continue;
    }
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, f ? f->Perm : 0644);
    if (fd < 0) continue;
    if (f != nullptr) {
      ssize_t ignored = ::write(fd, f->Bytes.data(), f->Bytes.size());
      (void)ignored;
    }
    ::close(fd);
  }
  for (const auto& [name, node] : ListNames())
    if (name.rfind(aside, 0) == 0) ::unlink(name.c_str());
  ::_exit(PowerCutExit);
}

// Before each call: true when this call is to fail (errno is set then).
bool Intercept() {
  const long n = ++calls;
  if (mode == Mode::Off || n != target) return false;
  fired = true;
  switch (mode) {
    case Mode::Fail: errno = injected; return true;
    case Mode::Kill: ::_exit(KillExit);
    case Mode::PowerCut: CutPower();
    case Mode::Signal: ::raise(SIGTERM); return false;
    case Mode::Off: break;
  }
  return false;
}

}  // namespace

void Arm(Mode m, long n, int err) {
  mode = m;
  target = n;
  calls = 0;
  injected = err;
  fired = false;
  if (m == Mode::PowerCut) SnapshotDirectory();
}

void Disarm() { mode = Mode::Off; }
long Calls() { return calls; }
bool Fired() { return fired; }

std::vector<Folder> TakeFlushedFolders() {
  std::vector<Folder> out;
  out.swap(flushedFolders);
  return out;
}

}  // namespace faulty_os

namespace os {

using faulty_os::Intercept;

int Open(const char* path, int flags, mode_t m) { return Intercept() ? -1 : ::open(path, flags, m); }
int Close(int fd) {
  if (Intercept()) {
    ::close(fd);  // a failed close has still closed the descriptor
    return -1;
  }
  return ::close(fd);
}
ssize_t Read(int fd, void* buf, size_t n) { return Intercept() ? -1 : ::read(fd, buf, n); }
ssize_t Pread(int fd, void* buf, size_t n, off_t at) { return Intercept() ? -1 : ::pread(fd, buf, n, at); }
ssize_t Pwrite(int fd, const void* buf, size_t n, off_t at) { return Intercept() ? -1 : ::pwrite(fd, buf, n, at); }
ssize_t Write(int fd, const void* buf, size_t n) { return Intercept() ? -1 : ::write(fd, buf, n); }
int Fsync(int fd) {
  if (Intercept()) return -1;
  int r = ::fsync(fd);
  if (r == 0) faulty_os::RecordFlush(fd);
  return r;
}
int Ftruncate(int fd, off_t length) { return Intercept() ? -1 : ::ftruncate(fd, length); }
int Fstat(int fd, struct stat* st) { return Intercept() ? -1 : ::fstat(fd, st); }
int Stat(const char* path, struct stat* st) { return Intercept() ? -1 : ::stat(path, st); }
int Lstat(const char* path, struct stat* st) { return Intercept() ? -1 : ::lstat(path, st); }
ssize_t Readlink(const char* path, char* buf, size_t n) { return Intercept() ? -1 : ::readlink(path, buf, n); }
int Openat(int dir, const char* path, int flags, mode_t m) { return Intercept() ? -1 : ::openat(dir, path, flags, m); }
int Fstatat(int dir, const char* path, struct stat* st, int flags) {
  return Intercept() ? -1 : ::fstatat(dir, path, st, flags);
}
ssize_t Readlinkat(int dir, const char* path, char* buf, size_t n) {
  return Intercept() ? -1 : ::readlinkat(dir, path, buf, n);
}
int Rename(const char* from, const char* to) { return Intercept() ? -1 : ::rename(from, to); }
int Unlink(const char* path) { return Intercept() ? -1 : ::unlink(path); }
int Fchmod(int fd, mode_t m) { return Intercept() ? -1 : ::fchmod(fd, m); }
int Access(const char* path, int m) { return Intercept() ? -1 : ::access(path, m); }
int Fallocate(int fd, off_t length) { return Intercept() ? -1 : ::fallocate(fd, 0, 0, length); }
int StartWriteback(int fd, off_t at, off_t length) {
  return Intercept() ? -1 : ::sync_file_range(fd, at, length, SYNC_FILE_RANGE_WRITE);
}
int Flock(int fd, int operation) { return Intercept() ? -1 : ::flock(fd, operation); }
void* MapForReading(int fd, size_t length, off_t at) {
  if (Intercept()) return nullptr;
  void* p = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, at);
  return p == MAP_FAILED ? nullptr : p;
}
void Unmap(void* base, size_t length) { ::munmap(base, length); }

}  // namespace os

// The system calls under the file layer for the power-cut test on a real
// disk: passed on to the kernel, counted, and with ZORVA_STOP_AT_CALL=N the
// process stops itself (SIGSTOP) just before its Nth call, so that the disk
// can be copied as a power cut would leave it. With ZORVA_CALLS_FILE set,
// the number of calls made is written there when the program ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/posix/os_calls.h"

namespace {

std::atomic<long> calls = 0;

long StopAt() {
  static const long at = [] {
    const char* v = std::getenv("ZORVA_STOP_AT_CALL");
    return v == nullptr ? 0L : std::strtol(v, nullptr, 10);
  }();
  return at;
}

struct CallsReport {
  ~CallsReport() {
    const char* path = std::getenv("ZORVA_CALLS_FILE");
    if (path == nullptr) return;
    if (FILE* f = std::fopen(path, "w")) {
      std::fprintf(f, "%ld\n", calls.load());
      std::fclose(f);
    }
  }
} report;

void Count() {
  if (++calls == StopAt() && StopAt() > 0) ::raise(SIGSTOP);
}

}  // namespace

namespace os {

int Open(const char* path, int flags, mode_t mode) { return Count(), ::open(path, flags, mode); }
int Close(int fd) { return Count(), ::close(fd); }
ssize_t Read(int fd, void* buf, size_t n) { return Count(), ::read(fd, buf, n); }
ssize_t Pread(int fd, void* buf, size_t n, off_t at) { return Count(), ::pread(fd, buf, n, at); }
ssize_t Pwrite(int fd, const void* buf, size_t n, off_t at) { return Count(), ::pwrite(fd, buf, n, at); }
ssize_t Write(int fd, const void* buf, size_t n) { return Count(), ::write(fd, buf, n); }
int Openat(int dir, const char* path, int flags, mode_t mode) { return Count(), ::openat(dir, path, flags, mode); }
int Fstatat(int dir, const char* path, struct stat* st, int flags) { return Count(), ::fstatat(dir, path, st, flags); }
ssize_t Readlinkat(int dir, const char* path, char* buf, size_t n) { return Count(), ::readlinkat(dir, path, buf, n); }
int Fsync(int fd) { return Count(), ::fsync(fd); }
int Ftruncate(int fd, off_t length) { return Count(), ::ftruncate(fd, length); }
int Fstat(int fd, struct stat* st) { return Count(), ::fstat(fd, st); }
int Lstat(const char* path, struct stat* st) { return Count(), ::lstat(path, st); }
int Rename(const char* from, const char* to) { return Count(), ::rename(from, to); }
int Unlink(const char* path) { return Count(), ::unlink(path); }
int Renameat(int fromDir, const char* from, int toDir, const char* to) {
  return Count(), ::renameat(fromDir, from, toDir, to);
}
int RenameatNoReplace(int fromDir, const char* from, int toDir, const char* to) {
  return Count(), ::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE);
}
int Unlinkat(int dir, const char* path) { return Count(), ::unlinkat(dir, path, 0); }
int Fchmod(int fd, mode_t mode) { return Count(), ::fchmod(fd, mode); }
int Access(const char* path, int mode) { return Count(), ::access(path, mode); }
int Faccessat(int dir, const char* path, int mode) { return Count(), ::faccessat(dir, path, mode, 0); }
int Fallocate(int fd, off_t length) { return Count(), ::fallocate(fd, 0, 0, length); }
int StartWriteback(int fd, off_t at, off_t length) {
  return Count(), ::sync_file_range(fd, at, length, SYNC_FILE_RANGE_WRITE);
}
int Flock(int fd, int operation) { return Count(), ::flock(fd, operation); }
void* MapForReading(int fd, size_t length, off_t at) {
  Count();
  void* p = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, at);
  return p == MAP_FAILED ? nullptr : p;
}
void Unmap(void* base, size_t length) { ::munmap(base, length); }

}  // namespace os

// The real system calls behind the POSIX file layer.
#include "platform/posix/os_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

namespace os {

// Here and in the calls below, the result and errno reach the caller untouched; nothing is
// retried, so EINTR and short counts are the caller's to handle.
int Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int Close(int fd) { return ::close(fd); }
ssize_t Read(int fd, void* buf, size_t n) { return ::read(fd, buf, n); }
ssize_t Pread(int fd, void* buf, size_t n, off_t at) { return ::pread(fd, buf, n, at); }
ssize_t Pwrite(int fd, const void* buf, size_t n, off_t at) { return ::pwrite(fd, buf, n, at); }
ssize_t Write(int fd, const void* buf, size_t n) { return ::write(fd, buf, n); }
int Fsync(int fd) { return ::fsync(fd); }
int Ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int Fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int Lstat(const char* path, struct stat* st) { return ::lstat(path, st); }
int Openat(int dir, const char* path, int flags, mode_t mode) { return ::openat(dir, path, flags, mode); }
int Fstatat(int dir, const char* path, struct stat* st, int flags) { return ::fstatat(dir, path, st, flags); }
ssize_t Readlinkat(int dir, const char* path, char* buf, size_t n) { return ::readlinkat(dir, path, buf, n); }
int Rename(const char* from, const char* to) { return ::rename(from, to); }
int Unlink(const char* path) { return ::unlink(path); }
int Renameat(int fromDir, const char* from, int toDir, const char* to) { return ::renameat(fromDir, from, toDir, to); }
// The kernel tests for the target and renames in one step, so no other process can create `to` in
// between.
int RenameatNoReplace(int fromDir, const char* from, int toDir, const char* to) {
  return ::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE);
}
// With flags 0 this removes files and links, but fails on a directory.
int Unlinkat(int dir, const char* path) { return ::unlinkat(dir, path, 0); }
int Fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int Access(const char* path, int mode) { return ::access(path, mode); }
int Faccessat(int dir, const char* path, int mode) { return ::faccessat(dir, path, mode, 0); }
// Mode 0 also moves the end of the file: a length of 4096 makes a 1000-byte file 4096 bytes long,
// the added part reading as zeros, while a longer file keeps its size.
int Fallocate(int fd, off_t length) { return ::fallocate(fd, 0, 0, length); }
// Starts writing the range's dirty pages without waiting for them to finish; it gives no promise
// that data survives a crash, which still takes Fsync.
int StartWriteback(int fd, off_t at, off_t length) {
  return ::sync_file_range(fd, at, length, SYNC_FILE_RANGE_WRITE);
}
int Flock(int fd, int operation) { return ::flock(fd, operation); }
// `at` must be a multiple of the page size, and a length of 0 fails, so an empty file gives
// nullptr.
void* MapForReading(int fd, size_t length, off_t at) {
  void* p = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, at);
  // MAP_FAILED is not a null pointer, so it is turned into one for callers that test for null.
  return p == MAP_FAILED ? nullptr : p;
}
void Unmap(void* base, size_t length) { ::munmap(base, length); }

}  // namespace os

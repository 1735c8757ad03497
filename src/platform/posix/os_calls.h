// The system calls the POSIX file layer makes, and nothing else. The real
// ones are linked into the program; tests link a version that can make the
// Nth call fail, or stop the process there as a kill or a power cut would.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace os {

int Open(const char* path, int flags, mode_t mode = 0666);
int Close(int fd);
ssize_t Read(int fd, void* buf, size_t n);
ssize_t Pread(int fd, void* buf, size_t n, off_t at);
ssize_t Pwrite(int fd, const void* buf, size_t n, off_t at);
// At the descriptor's own position (the end, for a file opened to append).
ssize_t Write(int fd, const void* buf, size_t n);
int Fsync(int fd);
int Ftruncate(int fd, off_t length);
int Fstat(int fd, struct stat* st);
int Lstat(const char* path, struct stat* st);
// The same relative to an open folder, so that a name is resolved part by
// part without another file taking a part's place on the way.
int Openat(int dir, const char* path, int flags, mode_t mode = 0666);
int Fstatat(int dir, const char* path, struct stat* st, int flags);
ssize_t Readlinkat(int dir, const char* path, char* buf, size_t n);
int Rename(const char* from, const char* to);
int Renameat(int fromDir, const char* from, int toDir, const char* to);
// Fails with EEXIST where `to` is taken.
int RenameatNoReplace(int fromDir, const char* from, int toDir, const char* to);
int Unlinkat(int dir, const char* path);
int Unlink(const char* path);
int Fchmod(int fd, mode_t mode);
int Access(const char* path, int mode);
int Faccessat(int dir, const char* path, int mode);
int Fallocate(int fd, off_t length);
int StartWriteback(int fd, off_t at, off_t length);
int Flock(int fd, int operation);
// A read-only shared mapping of a file; nullptr where there is none.
void* MapForReading(int fd, size_t length, off_t at);
void Unmap(void* base, size_t length);

}  // namespace os

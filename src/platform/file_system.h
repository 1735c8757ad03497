// What the file layer of files.h asks of each system's back end
// (posix/files.cpp, win/files.cpp): opening a regular file, reads and writes
// at an offset, size, flush, cut, identity, and the folders a name leads to.
// The rest of the layer, the same on every system, is files_common.cpp.
// Every call returns 0 or the DOS error, and retries what the system asks
// to be retried (an interrupted call).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace file_system {

enum class Access { Read, Write, ReadWrite };

// Opens `path` only when it is a regular file: a directory, a FIFO, a device
// is refused with 5 before any open could block on it.
int OpenRegular(const std::string& path, Access access, FileHandle& out);
// Writes all of `size` bytes at `offset`.
int WriteAt(const FileHandle& h, const void* data, size_t size, int64_t offset);
// Reads up to `size` bytes at `offset`, less only at the end of the file:
// the count, or -1 with the DOS error in `err`.
int64_t ReadAt(const FileHandle& h, void* data, size_t size, int64_t offset, int& err);
// Reads on from the handle's own position: the count (0 at the end), or -1.
int64_t ReadNext(const FileHandle& h, void* data, size_t size, int& err);
int SizeOf(const FileHandle& h, int64_t& bytes);
int Identify(const FileHandle& h, FileIdentity& identity);
// Waits until what was written is on the disk.
int Flush(const FileHandle& h);
int Cut(const FileHandle& h, int64_t bytes);

// Opens an existing regular file for appending: each write goes to the end
// of the file as the system sees it at that moment.
int OpenAppend(const std::string& path, FileHandle& out);
// Appends all of `size` bytes (see OpenAppend).
int Append(const FileHandle& h, const void* data, size_t size);
// Waits for an exclusive lock on the whole open file, held until it is
// closed. A file system without locks is no error.
int LockExclusive(const FileHandle& h);

// A new file, made exclusively after a stale one of that name is removed
// (a link itself, never its target); never followed through a link.
int CreateNew(const std::string& path, Access access, FileHandle& out);
// Removes a name (a link itself, never its target); 2 when there was none.
int Remove(const std::string& path);
// Gives a file a name that no file has.
int MoveName(const std::string& from, const std::string& to);
// Makes the latest changes of the folder holding `path` (a rename, a new or
// removed name) durable; a file system that cannot flush a folder need not.
int SyncFolderOf(const std::string& path);

// The directory part of a path, with its separator; empty for the current one.
std::string DirOf(const std::string& path);
// The file a name leads to, links followed to their final target.
std::string ResolveLinks(std::string_view name);
// The same in a held folder (see HoldFolderOf), by leaf name alone.
int CreateNewIn(const HeldFolder& in, const std::string& leaf, Access access, FileHandle& out);
// OpenRegular of the file `leaf` as it is in the held folder: a link there
// is not followed (refused with 5).
int OpenRegularIn(const HeldFolder& in, const std::string& leaf, Access access, FileHandle& out);
int RemoveIn(const HeldFolder& in, const std::string& leaf);
int MoveIn(const HeldFolder& in, const std::string& from, const std::string& to);
int SyncFolder(const HeldFolder& in);
// `leaf` where that name is free or holds something of the user the program
// runs as; otherwise `leaf` + "." + a part no one had, so that another
// user's file there (a shared folder) never stops the program from making
// its own.
std::string FreeNameIn(const HeldFolder& in, std::string_view leaf);

// Proves that a file can be made, written and renamed in the held folder;
// nothing is left behind.
int ProbeFolder(const HeldFolder& in, std::string_view tempName, std::string_view renamedName);

// For tests: called once a name has been resolved to its held folder and
// before anything is done there, so that a test can swap a link or a folder
// in between and show that the use is made where the check was.
extern void (*AfterResolve)(std::string_view name);

inline std::string PlaceOf(std::string_view what, std::string_view name) {
  std::string s(what);
  s += ' ';
  s += name;
  return s;
}

}  // namespace file_system

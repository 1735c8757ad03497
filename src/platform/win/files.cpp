// The file layer on Windows: the calls of file_system.h and what else differs
// between systems; the rest is files_common.cpp. Every Win32 call goes
// through winos:: (os_calls.h), so that tests can make any one of them fail,
// or end the process there. Files are opened with every kind of sharing, as
// files are on POSIX; the one lock is ZORVA.LCK (LockVocabulary).
#include "platform/files.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <cstdint>
#include <utility>

#include "platform/file_system.h"
#include "platform/signals.h"
#include "platform/win/dos_errors.h"
#include "platform/win/os_calls.h"
#include "platform/win/wide.h"

using file_system::DirOf;
using file_system::PlaceOf;
using file_system::ResolveLinks;
using winfiles::Narrow;
using winfiles::Wide;


namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// One read or write asks for no more than this at a time.
constexpr size_t MaxTransfer = 1u << 30;

int LastError() { return winfiles::DosErrorFromWindows(GetLastError()); }

HANDLE Handle(const FileHandle& h) { return reinterpret_cast<HANDLE>(h.Os()); }

FileHandle Own(HANDLE h) { return FileHandle(reinterpret_cast<intptr_t>(h)); }

bool ReadOnlyAttribute(const std::wstring& path) {
  const DWORD a = winos::Attributes(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) != 0 && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Opens `path` only when it is a file on a disk: a directory, a device or a
// pipe is refused with 5. With write access a read-only file is refused as
// the system refuses it, also for an administrator or under an emulation
// whose user the attribute does not bind. Returns 0 or the error.
int OpenRegular(const std::string& path, DWORD access, FileHandle& out, DWORD flags = 0) {
  const std::wstring w = Wide(path);
  if ((access & GENERIC_WRITE) != 0 && ReadOnlyAttribute(w)) return dos_error::AccessDenied;
  HANDLE h = winos::Create(w.c_str(), access, ShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | flags);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  FileHandle owned = Own(h);
  BY_HANDLE_FILE_INFORMATION info;
  if (winos::Type(h) != FILE_TYPE_DISK) return dos_error::AccessDenied;
  if (!winos::Info(h, &info)) return LastError();
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return dos_error::AccessDenied;
  out = std::move(owned);
  return 0;
}

// Writes all of `size` bytes at `offset`; 0 or the DOS error.
int WriteAll(HANDLE h, const void* data, size_t size, uint64_t offset) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    DWORD done = 0;
    const DWORD n = static_cast<DWORD>(std::min(size, MaxTransfer));
    if (!winos::WriteAt(h, p, n, offset, &done)) return LastError();
    if (done == 0) return dos_error::WriteFailed;
    p += done;
    size -= done;
    offset += done;
  }
  return 0;
}

// Reads up to `size` bytes at `offset`, less only at the end of the file;
// the count or -1 with the DOS error in `err`.
int64_t ReadUpTo(HANDLE h, void* data, size_t size, uint64_t offset, int& err) {
  char* p = static_cast<char*>(data);
  size_t got = 0;
  while (got < size) {
    DWORD n = 0;
    const DWORD ask = static_cast<DWORD>(std::min(size - got, MaxTransfer));
    if (!winos::ReadAt(h, p + got, ask, offset + got, &n)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      err = LastError();
      return -1;
    }
    if (n == 0) break;
    got += n;
  }
  return static_cast<int64_t>(got);
}

int FlushHandle(HANDLE h) { return winos::Flush(h) ? 0 : LastError(); }

// Makes the latest changes of the folder holding `pathInIt` (a rename, a
// new or removed name) durable. A file system or a user that may not flush
// a folder need not.
int SyncDirectory(const std::string& pathInIt) {
  std::string dir = DirOf(pathInIt);
  if (dir.empty()) dir.push_back('.');
  const std::wstring w = Wide(dir);
  HANDLE h = winos::Create(w.c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (h == INVALID_HANDLE_VALUE) return 0;
  FileHandle owned = Own(h);
  if (winos::Flush(h)) return 0;
  const DWORD e = GetLastError();
  if (e == ERROR_ACCESS_DENIED || e == ERROR_INVALID_FUNCTION || e == ERROR_INVALID_PARAMETER ||
      e == ERROR_NOT_SUPPORTED)
    return 0;
  return winfiles::DosErrorFromWindows(e);
}

void SyncDirectoryOrFail(const std::string& pathInIt, std::string_view place) {
  int err = SyncDirectory(pathInIt);
  if (err != 0) RunError(err, PlaceOf("flush", place));
}

int CheckReplaceablePath(const std::string& path) {
  const DWORD a = winos::Attributes(Wide(path).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) {
    const DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND) return 0;
    return winfiles::DosErrorFromWindows(e);
  }
  if ((a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) return dos_error::AccessDenied;
  if ((a & FILE_ATTRIBUTE_READONLY) != 0) return dos_error::AccessDenied;
  return 0;
}

// A new file, made exclusively after a stale one of that name is removed
// (a link itself, never its target). 0 or the DOS error.
int CreateExclusive(const std::string& path, DWORD access, FileHandle& out) {
  const std::wstring w = Wide(path);
  if (!winos::Delete(w.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return LastError();
  HANDLE h = winos::Create(w.c_str(), access, ShareAll, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  out = Own(h);
  return 0;
}

// A rename or a removal that another program's brief look at a file (a
// virus scanner, an indexer) refuses is tried again a few times.
template <typename Call>
bool Retried(Call call) {
  for (int attempt = 1;; ++attempt) {
    if (call()) return true;
    const DWORD e = GetLastError();
    if (attempt == 10 || (e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION && e != ERROR_LOCK_VIOLATION))
      return false;
    Sleep(static_cast<DWORD>(10 * attempt));
    SetLastError(e);
  }
}

uint64_t BytesIn(const BY_HANDLE_FILE_INFORMATION& info) {
  return (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

FileIdentity IdentityFrom(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, true};
}

// Nanoseconds since 1970 from a file time (100 ns since 1601).
int64_t Nanoseconds(const FILETIME& t) {
  const uint64_t ticks = (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return (static_cast<int64_t>(ticks) - 116444736000000000LL) * 100;
}

}  // namespace

// --- Handles ---------------------------------------------------------------------

int FileHandle::Close() {
  if (os_ == -1) return 0;
  HANDLE h = reinterpret_cast<HANDLE>(Release());
  if (!winos::Close(h)) return LastError();
  return 0;
}

// --- What the shared layer asks ------------------------------------------------

namespace file_system {

void (*AfterResolve)(std::string_view name) = nullptr;

int OpenRegular(const std::string& path, Access access, FileHandle& out) {
  // Writing asks to read the attributes too, to learn the size.
  const DWORD rights = access == Access::Read    ? GENERIC_READ
                       : access == Access::Write ? GENERIC_WRITE | FILE_READ_ATTRIBUTES
                                                 : GENERIC_READ | GENERIC_WRITE;
  return ::OpenRegular(path, rights, out);
}

int WriteAt(const FileHandle& h, const void* data, size_t size, int64_t offset) {
  return WriteAll(Handle(h), data, size, static_cast<uint64_t>(offset));
}

int64_t ReadAt(const FileHandle& h, void* data, size_t size, int64_t offset, int& err) {
  return ReadUpTo(Handle(h), data, size, static_cast<uint64_t>(offset), err);
}

int64_t ReadNext(const FileHandle& h, void* data, size_t size, int& err) {
  DWORD n = 0;
  if (!winos::Read(Handle(h), data, static_cast<DWORD>(std::min(size, MaxTransfer)), &n)) {
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    err = LastError();
    return -1;
  }
  return n;
}

int OpenAppend(const std::string& path, FileHandle& out) {
  return ::OpenRegular(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, out);
}

// An offset of all ones writes at the end of the file as it is then.
int Append(const FileHandle& h, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    DWORD done = 0;
    const DWORD n = static_cast<DWORD>(std::min(size, MaxTransfer));
    if (!winos::WriteAt(Handle(h), p, n, ~uint64_t{0}, &done)) return LastError();
    if (done == 0) return dos_error::WriteFailed;
    p += done;
    size -= done;
  }
  return 0;
}

int LockExclusive(const FileHandle& h) {
  if (winos::LockWhole(Handle(h))) return 0;
  // A file system without locks is no error.
  if (GetLastError() == ERROR_NOT_SUPPORTED || GetLastError() == ERROR_INVALID_FUNCTION) return 0;
  return LastError();
}

int SizeOf(const FileHandle& h, int64_t& bytes) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!winos::Info(Handle(h), &info)) return LastError();
  bytes = static_cast<int64_t>(BytesIn(info));
  return 0;
}

int Identify(const FileHandle& h, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!winos::Info(Handle(h), &info)) return LastError();
  identity = IdentityFrom(info);
  return 0;
}

int Flush(const FileHandle& h) { return FlushHandle(Handle(h)); }

int CreateNew(const std::string& path, Access access, FileHandle& out) {
  const DWORD rights = access == Access::Read    ? GENERIC_READ
                       : access == Access::Write ? GENERIC_WRITE
                                                 : GENERIC_READ | GENERIC_WRITE;
  return CreateExclusive(path, rights, out);
}

int Remove(const std::string& path) {
  const std::wstring w = Wide(path);
  return Retried([&] { return winos::Delete(w.c_str()) != FALSE; }) ? 0 : LastError();
}

int MoveName(const std::string& from, const std::string& to) {
  return winos::Move(Wide(from).c_str(), Wide(to).c_str(), 0) ? 0 : LastError();
}

int SyncFolderOf(const std::string& path) { return SyncDirectory(path); }

int Cut(const FileHandle& h, int64_t bytes) {
  return winos::SetEnd(Handle(h), static_cast<uint64_t>(bytes)) ? 0 : LastError();
}

static bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The directory part of a path, with its separator (or the drive and colon
// of "C:NAME"); empty for the current directory.
std::string DirOf(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsSeparator(path[i - 1]) || (i == 2 && path[1] == ':')) return path.substr(0, i);
  return {};
}

// The file a name leads to: a symbolic link (a reparse point) is followed to
// its final target, so that the link survives a replacement. A link that
// leads nowhere is taken as the name itself.
std::string ResolveLinks(std::string_view name) {
  const std::string path(name);
  const std::wstring w = Wide(path);
  const DWORD a = winos::Attributes(w.c_str());
  if (a == INVALID_FILE_ATTRIBUTES || (a & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
  HANDLE h = winos::Create(w.c_str(), 0, ShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (h == INVALID_HANDLE_VALUE) return path;
  FileHandle owned = Own(h);
  std::wstring buf(32768, L'\0');
  const DWORD n = winos::FinalPath(h, buf.data(), static_cast<DWORD>(buf.size()));
  if (n == 0 || n >= buf.size()) return path;
  buf.resize(n);
  return Narrow(buf);
}

}  // namespace file_system

// --- Record files ------------------------------------------------------------

namespace {

void RequireOpen(const RecordFile& f, std::string_view what) {
  if (!f.Handle.IsOpen()) RunError(dos_error::FileNotOpen, PlaceOf(what, f.Name));
}

}  // namespace

RecordView::RecordView(RecordView&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      data_(std::exchange(other.data_, nullptr)) {}

RecordView& RecordView::operator=(RecordView&& other) noexcept {
  if (this != &other) {
    if (base_ != nullptr) winos::Unmap(base_);
    base_ = std::exchange(other.base_, nullptr);
    length_ = std::exchange(other.length_, 0);
    data_ = std::exchange(other.data_, nullptr);
  }
  return *this;
}

RecordView::~RecordView() {
  if (base_ != nullptr) winos::Unmap(base_);
}

// A view keeps the file from being renamed over until it goes: whoever
// holds one lets it go before a replacement of that file is committed.
RecordView ViewRecords(RecordFile& f, int32_t first, int32_t count) {
  if (!f.Handle.IsOpen() || count <= 0 || first < 0) return {};
  // Past the end a view would fault: those are read instead, which reports them.
  if (int64_t{first} + count > FileSize(f)) return {};
  static const uint64_t grain = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<uint64_t>(info.dwAllocationGranularity);
  }();
  const uint64_t at = static_cast<uint64_t>(first) * f.RecSize, start = at / grain * grain;
  const uint64_t length = at - start + static_cast<uint64_t>(count) * f.RecSize;
  if (length > SIZE_MAX) return {};
  void* base = winos::MapForReading(Handle(f.Handle), static_cast<size_t>(length), start);
  if (base == nullptr) return {};
  return RecordView(base, static_cast<size_t>(length), static_cast<const char*>(base) + (at - start));
}

// The clusters are set aside without making the file longer: a file whose
// end is moved out would have the gap zeroed on the first write beyond it.
void Reserve(RecordFile& f, int64_t bytes) {
  RequireOpen(f, "write");
  if (bytes <= 0) return;
  if (winos::Allocate(Handle(f.Handle), static_cast<uint64_t>(bytes))) return;
  const int err = LastError();
  if (err == dos_error::WriteFailed) RunError(err, PlaceOf("write", f.Name));
}

// Windows has no call that starts the disk on a range without waiting for
// it; its cache writes behind by itself.
void StartWriteback(RecordFile&, int32_t, int32_t) {}

namespace {

bool ReadAll(HANDLE h, std::string& bytes) {
  char buf[64 * 1024];
  for (;;) {
    DWORD n = 0;
    if (!winos::Read(h, buf, sizeof buf, &n) && GetLastError() != ERROR_HANDLE_EOF) {
      bytes.clear();
      return false;
    }
    if (n == 0) return true;
    bytes.append(buf, n);
  }
}

}  // namespace

// --- Files of the program's own, in a held folder ---------------------------------
// The folder is held open without delete sharing, so that nobody can rename
// it or put another in its place while the program works in it. Opens and
// looks, creations, renames and removals name a file by the held folder's
// handle and the leaf (the replacement's final rename excepted). No owners
// here: every regular file that is no link is the program's own.

namespace {

std::string InHeld(const HeldFolder& in, std::string_view leaf) { return in.Path + std::string(leaf); }

// `leaf` opened from the held folder's handle; a link there is opened as
// itself, never followed.
HANDLE OpenIn(const HeldFolder& in, std::string_view leaf, DWORD access) {
  return winos::CreateIn(Handle(in.Handle), Wide(leaf).c_str(), access, ShareAll, FILE_OPEN, FILE_OPEN_REPARSE_POINT);
}

// The file at `leaf` as it is in the held folder.
bool InfoIn(const HeldFolder& in, std::string_view leaf, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE h = OpenIn(in, leaf, FILE_READ_ATTRIBUTES);
  if (h == INVALID_HANDLE_VALUE) return false;
  FileHandle owned = Own(h);
  return winos::Info(h, &info) != FALSE;
}

bool IsRegular(const BY_HANDLE_FILE_INFORMATION& info) {
  return (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT)) ==
         0;
}

// Removes `leaf` of the held folder (a link itself, never its target; no
// folder, refused as DeleteFileW refuses one) by a handle opened from the
// folder's. False with the error set.
bool DeleteIn(const HeldFolder& in, std::string_view leaf) {
  HANDLE h = OpenIn(in, leaf, DELETE | FILE_READ_ATTRIBUTES);
  if (h == INVALID_HANDLE_VALUE) return false;
  FileHandle owned = Own(h);
  BY_HANDLE_FILE_INFORMATION info;
  BOOL ok = winos::Info(h, &info);
  if (ok && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    ok = FALSE;
  }
  if (ok) ok = winos::SetDisposition(h);
  const DWORD e = GetLastError();
  owned.Close();
  SetLastError(e);
  return ok != FALSE;
}

// Renames `from` of the held folder to `to` there, both by the folder's
// handle. False with the error set.
bool MoveWithin(const HeldFolder& in, std::string_view from, std::string_view to, bool replace) {
  HANDLE h = OpenIn(in, from, DELETE | SYNCHRONIZE);
  if (h == INVALID_HANDLE_VALUE) return false;
  FileHandle owned = Own(h);
  const BOOL ok = winos::RenameTo(h, Handle(in.Handle), Wide(to).c_str(), replace ? TRUE : FALSE);
  const DWORD e = GetLastError();
  owned.Close();
  SetLastError(e);
  return ok != FALSE;
}

// A new file `leaf` in the held folder, made exclusively by the folder's
// handle after a stale one of that name is removed (a link itself, never
// its target). 0 or the DOS error.
int CreateExclusiveIn(const HeldFolder& in, std::string_view leaf, DWORD access, FileHandle& out) {
  if (!DeleteIn(in, leaf) && GetLastError() != ERROR_FILE_NOT_FOUND) return LastError();
  HANDLE h = winos::CreateIn(Handle(in.Handle), Wide(leaf).c_str(), access, ShareAll, FILE_CREATE,
                             FILE_NON_DIRECTORY_FILE);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  out = Own(h);
  return 0;
}

// OpenRegular of `leaf` in the held folder, by its handle; a link there is
// refused (5) rather than followed.
int OpenRegularIn(const HeldFolder& in, std::string_view leaf, DWORD access, FileHandle& out) {
  HANDLE h = OpenIn(in, leaf, access | FILE_READ_ATTRIBUTES);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  FileHandle owned = Own(h);
  BY_HANDLE_FILE_INFORMATION info;
  if (winos::Type(h) != FILE_TYPE_DISK) return dos_error::AccessDenied;
  if (!winos::Info(h, &info)) return LastError();
  if (!IsRegular(info)) return dos_error::AccessDenied;
  if ((access & GENERIC_WRITE) != 0 && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
    return dos_error::AccessDenied;
  out = std::move(owned);
  return 0;
}

std::string UniquePart() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%08lx%08llx", GetCurrentProcessId(), static_cast<unsigned long long>(t.QuadPart));
  return buf;
}

enum class Kind { Missing, Ours, Other };

Kind KindAt(const HeldFolder& in, std::string_view leaf) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!InfoIn(in, leaf, info)) return GetLastError() == ERROR_FILE_NOT_FOUND ? Kind::Missing : Kind::Other;
  return IsRegular(info) ? Kind::Ours : Kind::Other;
}

}  // namespace

namespace {

int Hold(const std::string& path, HeldFolder& out, std::string& leaf, std::string_view name) {
  out.Path = DirOf(path);
  leaf = path.substr(out.Path.size());
  if (leaf.empty()) return dos_error::PathNotFound;
  const std::wstring w = Wide(out.Path.empty() ? std::string(".") : out.Path);
  HANDLE h = winos::Create(w.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  // A folder that is not there is a path not found, as DOS reports it.
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? dos_error::PathNotFound : LastError();
  out.Handle = Own(h);
  if (file_system::AfterResolve != nullptr) file_system::AfterResolve(name);
  return 0;
}

}  // namespace

int HoldFolderOf(std::string_view name, HeldFolder& out, std::string& leaf) {
  return Hold(ResolveLinks(name), out, leaf, name);
}

int HoldFolderOfName(std::string_view name, HeldFolder& out, std::string& leaf) {
  return Hold(std::string(name), out, leaf, name);
}

int ReadOwnFile(const HeldFolder& in, std::string_view leaf, std::string& bytes) {
  bytes.clear();
  switch (KindAt(in, leaf)) {
    case Kind::Missing: return dos_error::FileNotFound;
    case Kind::Other: return NotOurs;
    case Kind::Ours: break;
  }
  FileHandle h;
  if (int err = OpenRegularIn(in, leaf, GENERIC_READ, h); err != 0) return err;
  return ReadAll(Handle(h), bytes) ? 0 : dos_error::HardwareFailure;
}

int WriteOwnFile(const HeldFolder& in, std::string_view leaf, std::string_view bytes, std::string& made) {
  std::string name(leaf);
  if (KindAt(in, name) == Kind::Other) {
    name += '.';
    name += UniquePart();
  }
  FileHandle h;
  int err = CreateExclusiveIn(in, name, GENERIC_WRITE, h);
  if (err != 0) return err;
  err = WriteAll(Handle(h), bytes.data(), bytes.size(), 0);
  if (err == 0) err = FlushHandle(Handle(h));
  if (err == 0) err = h.Close();
  if (err == 0) err = SyncDirectory(InHeld(in, name));
  if (err != 0) {
    h.Close();
    DeleteIn(in, name);
    return err;
  }
  made = name;
  return 0;
}

int AppendOwnFile(const HeldFolder& in, std::string_view leaf, std::string_view bytes) {
  if (KindAt(in, leaf) != Kind::Ours) return NotOurs;
  FileHandle h;
  if (int err = OpenRegularIn(in, leaf, GENERIC_WRITE, h); err != 0) return err;
  BY_HANDLE_FILE_INFORMATION info;
  if (!winos::Info(Handle(h), &info)) return LastError();
  int err = WriteAll(Handle(h), bytes.data(), bytes.size(), BytesIn(info));
  if (err == 0) err = FlushHandle(Handle(h));
  if (err == 0) err = h.Close();
  return err;
}

int RemoveOwnFile(const HeldFolder& in, std::string_view leaf) {
  switch (KindAt(in, leaf)) {
    case Kind::Missing: return 0;
    case Kind::Other: return NotOurs;
    case Kind::Ours: break;
  }
  if (!Retried([&] { return DeleteIn(in, leaf); }) && GetLastError() != ERROR_FILE_NOT_FOUND) return LastError();
  return SyncDirectory(InHeld(in, leaf));
}

namespace file_system {

int OpenRegularIn(const HeldFolder& in, const std::string& leaf, Access access, FileHandle& out) {
  const DWORD rights = access == Access::Read    ? GENERIC_READ
                       : access == Access::Write ? GENERIC_WRITE | FILE_READ_ATTRIBUTES
                                                 : GENERIC_READ | GENERIC_WRITE;
  return ::OpenRegularIn(in, leaf, rights, out);
}

int CreateNewIn(const HeldFolder& in, const std::string& leaf, Access access, FileHandle& out) {
  const DWORD rights = access == Access::Read    ? GENERIC_READ
                       : access == Access::Write ? GENERIC_WRITE
                                                 : GENERIC_READ | GENERIC_WRITE;
  return CreateExclusiveIn(in, leaf, rights, out);
}
int RemoveIn(const HeldFolder& in, const std::string& leaf) {
  return Retried([&] { return DeleteIn(in, leaf); }) ? 0 : LastError();
}
int MoveIn(const HeldFolder& in, const std::string& from, const std::string& to) {
  return MoveWithin(in, from, to, false) ? 0 : LastError();
}
int SyncFolder(const HeldFolder& in) { return SyncDirectory(in.Path + "."); }
std::string FreeNameIn(const HeldFolder&, std::string_view leaf) { return std::string(leaf); }

}  // namespace file_system

int RemoveOwnLink(const HeldFolder& in, std::string_view leaf) {
  const std::wstring w = Wide(InHeld(in, leaf));
  const DWORD a = winos::Attributes(w.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : LastError();
  if ((a & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || (a & FILE_ATTRIBUTE_DIRECTORY) != 0) return NotOurs;
  if (!Retried([&] { return DeleteIn(in, leaf); }) && GetLastError() != ERROR_FILE_NOT_FOUND) return LastError();
  return SyncDirectory(InHeld(in, leaf));
}

int OwnFilesNamed(const HeldFolder& in, std::string_view leaf, std::vector<std::string>& names) {
  names.clear();
  if (KindAt(in, leaf) == Kind::Ours) names.emplace_back(leaf);
  WIN32_FIND_DATAW data;
  HANDLE find = winos::FindFirst(Wide(InHeld(in, std::string(leaf) + ".*")).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : LastError();
  std::vector<std::string> others;
  const std::string prefix = std::string(leaf) + ".";
  do {
    const std::string name = Narrow(data.cFileName);
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 && KindAt(in, name) == Kind::Ours)
      others.push_back(name);
  } while (winos::FindNext(find, &data));
  winos::FindClose(find);
  std::sort(others.begin(), others.end());
  names.insert(names.end(), others.begin(), others.end());
  return 0;
}

int SetOwnAside(const HeldFolder& in, std::string_view leaf, std::string_view aside, bool replaceOwn) {
  if (KindAt(in, leaf) != Kind::Ours) return 0;
  std::string to(aside);
  bool replace = true;
  const Kind there = KindAt(in, to);
  if (there == Kind::Other || (there == Kind::Ours && !replaceOwn)) {
    to += '.';
    to += UniquePart();
    replace = false;
  }
  // The folder's flush below makes the rename durable, as write-through would.
  if (!Retried([&] { return MoveWithin(in, leaf, to, replace); })) return LastError();
  return SyncDirectory(InHeld(in, to));
}

// --- Whole-file replacement ------------------------------------------------------

namespace {
// What a replacement keeps of the old file's attributes (read-only is
// refused before anything is made).
constexpr DWORD KeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
}  // namespace

void Replacement::Start(std::string_view target, std::string_view tempName, size_t recSize) {
  target_ = folder_.Path + leaf_;
  tempLeaf_ = std::string(tempName);
  int refused = CheckReplaceablePath(target_);
  if (refused != 0) RunError(refused, PlaceOf("rewrite", target));
  temp_.Name = folder_.Path + tempLeaf_;
  temp_.RecSize = recSize;
  temp_.Pos = 0;
  int err = CreateExclusiveIn(folder_, tempLeaf_, GENERIC_READ | GENERIC_WRITE, temp_.Handle);
  if (err != 0) RunError(err, PlaceOf("create", tempName));
}

Replacement::~Replacement() {
  if (committed_) return;
  temp_.Handle.Close();
  DeleteIn(folder_, tempLeaf_);
}

// Kill or power cut at any moment: the old file or the new one under the
// target's name, and at most the temporary beside it. The new file is on the
// disk before the one rename (write-through) puts it in the old one's place;
// a file that is open cannot be renamed over, so the program's own handle on
// the target is closed just before.
void Replacement::Commit(RecordFile* replaced) {
  RequireOpen(temp_, "flush");
  Drain();
  // A signal that asks to end discards the replacement rather than waiting
  // for a long flush to finish it.
  signals::Check();
  HANDLE h = Handle(temp_.Handle);
  const std::wstring target = Wide(target_), temp = Wide(temp_.Name);
  // The replacement keeps the attributes the learner gave the old file.
  const DWORD old = winos::Attributes(target.c_str());
  // A target not there yet has no attributes to keep.
  if (old == INVALID_FILE_ATTRIBUTES && GetLastError() != ERROR_FILE_NOT_FOUND)
    RunError(LastError(), PlaceOf("rewrite", target_));
  if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY) == 0 && (old & KeptAttributes) != 0 &&
      !winos::SetAttributes(h, old & KeptAttributes))
    RunError(LastError(), PlaceOf("rewrite", temp_.Name));
  int err = FlushHandle(h);
  if (err != 0) RunError(err, PlaceOf("flush", temp_.Name));
  err = temp_.Handle.Close();
  if (err != 0) RunError(err, PlaceOf("close", temp_.Name));
  if (replaced != nullptr) replaced->Handle.Close();
  if (!Retried([&] {
        return winos::Move(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
      }))
    RunError(LastError(), PlaceOf("rename", temp_.Name));
  committed_ = true;
  SyncDirectoryOrFail(target_, target_);
}

// --- Plain file operations ------------------------------------------------------

bool FileExists(std::string_view name) {
  const DWORD a = winos::Attributes(Wide(name).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}


FileIdentity IdentityOf(std::string_view name) {
  const std::wstring w = Wide(name);
  HANDLE h = winos::Create(w.c_str(), FILE_READ_ATTRIBUTES, ShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (h == INVALID_HANDLE_VALUE) return FileIdentity{};
  FileHandle owned = Own(h);
  BY_HANDLE_FILE_INFORMATION info;
  if (!winos::Info(h, &info)) return FileIdentity{};
  return IdentityFrom(info);
}

int CheckReplaceable(std::string_view name) { return CheckReplaceablePath(ResolveLinks(name)); }


bool ReadRegularFile(std::string_view name, std::string& bytes, int64_t& modified) {
  bytes.clear();
  FileHandle h;
  // The link itself is opened, never followed, and then refused.
  if (OpenRegular(std::string(name), GENERIC_READ, h, FILE_FLAG_OPEN_REPARSE_POINT) != 0) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!winos::Info(Handle(h), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
  modified = Nanoseconds(info.ftLastWriteTime);
  return ReadAll(Handle(h), bytes);
}

int64_t ModifiedTime(std::string_view name) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!winos::AttributesEx(Wide(name).c_str(), &data)) return -1;
  if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) return -1;
  return Nanoseconds(data.ftLastWriteTime);
}

bool FileExistsIn(const HeldFolder& in, std::string_view leaf) {
  BY_HANDLE_FILE_INFORMATION info;
  return InfoIn(in, leaf, info) && IsRegular(info);
}

FileIdentity IdentityIn(const HeldFolder& in, std::string_view leaf) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!InfoIn(in, leaf, info)) return FileIdentity{};
  return IdentityFrom(info);
}

int64_t ModifiedTimeIn(const HeldFolder& in, std::string_view leaf) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!InfoIn(in, leaf, info) || !IsRegular(info)) return -1;
  return Nanoseconds(info.ftLastWriteTime);
}

// --- One program per vocabulary --------------------------------------------------

namespace {

// A folder cannot be locked on Windows, and a lock on ZORVA.DAT would not
// outlive its replacement; the lock is a file of its own beside it, ZORVA.LCK,
// open for the whole run with no sharing but reading, so that a second
// program cannot open it for writing. The system removes it when the last
// handle goes, on any exit; one left by a power cut is no lock (nobody
// holds it open) and is taken over. It holds the holder's process number.
FileHandle lockHandle;

std::string LockNameFor(const std::string& path) {
  const std::string dir = DirOf(path);
  std::string base = path.substr(dir.size());
  base = base.substr(0, base.rfind('.'));
  return dir + base + ".LCK";
}

long LockHolder(const std::wstring& lock) {
  HANDLE h = winos::Create(lock.c_str(), GENERIC_READ, ShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE) return -1;
  FileHandle owned = Own(h);
  std::string text;
  if (!ReadAll(h, text)) return -1;
  char* end = nullptr;
  const long pid = std::strtol(text.c_str(), &end, 10);
  return pid > 0 && end != text.c_str() ? pid : -1;
}

}  // namespace

long LockVocabulary(std::string_view name) {
  const std::wstring lock = Wide(LockNameFor(ResolveLinks(name)));
  HANDLE h = winos::Create(lock.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE);
  if (h == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_SHARING_VIOLATION) return LockHolder(lock);
    return 0;  // a folder where no lock can be made is refused when it is written
  }
  FileHandle owned = Own(h);
  char pid[32];
  const int n = std::snprintf(pid, sizeof pid, "%lu\r\n", static_cast<unsigned long>(GetCurrentProcessId()));
  // The number is for the second program's message; the lock holds without it.
  if (WriteAll(h, pid, static_cast<size_t>(n), 0) == 0) winos::SetEnd(h, static_cast<uint64_t>(n));
  lockHandle = std::move(owned);
  return 0;
}

// The Win32 calls the Windows file layer makes, and nothing else. The real
// ones are linked into the program; tests link a version that can make the
// Nth call fail with a chosen error, or end the process there as a kill would.
#pragma once

#include <windows.h>

#include <cstdint>

namespace winos {

HANDLE Create(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
// The same for `leaf` in the folder open as `folder`, by that handle
// (OpenRelative: its disposition and options are the native ones).
HANDLE CreateIn(HANDLE folder, const wchar_t* leaf, DWORD access, DWORD share, DWORD disposition, DWORD options);
BOOL Close(HANDLE h);
// Removes the file open as `h` (a link itself) when its last handle goes.
BOOL SetDisposition(HANDLE h);
// Renames the file open as `h` to `leaf` in the folder open as `folder`.
BOOL RenameTo(HANDLE h, HANDLE folder, const wchar_t* leaf, BOOL replace);
// Sequential, at the handle's own position.
BOOL Read(HANDLE h, void* buf, DWORD n, DWORD* got);
// At an offset, leaving nothing to the handle's position.
BOOL ReadAt(HANDLE h, void* buf, DWORD n, uint64_t at, DWORD* got);
BOOL WriteAt(HANDLE h, const void* buf, DWORD n, uint64_t at, DWORD* done);
// An exclusive lock on the whole file, waited for; released at the close.
BOOL LockWhole(HANDLE h);
BOOL Flush(HANDLE h);
BOOL SetEnd(HANDLE h, uint64_t length);
BOOL Allocate(HANDLE h, uint64_t length);
BOOL Info(HANDLE h, BY_HANDLE_FILE_INFORMATION* info);
DWORD Type(HANDLE h);
// File attributes other than read-only, copied onto another file.
BOOL SetAttributes(HANDLE h, DWORD attributes);
DWORD FinalPath(HANDLE h, wchar_t* buf, DWORD n);
DWORD Attributes(const wchar_t* path);
BOOL AttributesEx(const wchar_t* path, WIN32_FILE_ATTRIBUTE_DATA* data);
BOOL Move(const wchar_t* from, const wchar_t* to, DWORD flags);
BOOL Delete(const wchar_t* path);
// The names in a folder that match `pattern`, one at a time.
HANDLE FindFirst(const wchar_t* pattern, WIN32_FIND_DATAW* data);
BOOL FindNext(HANDLE h, WIN32_FIND_DATAW* data);
BOOL FindClose(HANDLE h);
// A read-only view of `length` bytes of a file from `at` (a multiple of the
// allocation granularity); nullptr where there is none.
void* MapForReading(HANDLE h, size_t length, uint64_t at);
void Unmap(void* base);

}  // namespace winos

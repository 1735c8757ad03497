// The real Win32 calls behind the Windows file layer.
#include "platform/win/os_calls.h"

#include "platform/win/os/open_relative.h"

namespace winos {

namespace {

// Splits a byte offset into the two 32-bit halves OVERLAPPED takes: 0x100000005 becomes Offset 5
// and OffsetHigh 1.
OVERLAPPED At(uint64_t at) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(at);
  o.OffsetHigh = static_cast<DWORD>(at >> 32);
  return o;
}

}  // namespace

HANDLE Create(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  return CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}
HANDLE CreateIn(HANDLE folder, const wchar_t* leaf, DWORD access, DWORD share, DWORD disposition, DWORD options) {
  return OpenRelative(folder, leaf, access, share, disposition, options);
}
BOOL Close(HANDLE h) { return CloseHandle(h); }
BOOL SetDisposition(HANDLE h) { return DeleteOnClose(h); }
BOOL RenameTo(HANDLE h, HANDLE folder, const wchar_t* leaf, BOOL replace) {
  return RenameRelative(h, folder, leaf, replace);
}
BOOL Read(HANDLE h, void* buf, DWORD n, DWORD* got) { return ReadFile(h, buf, n, got, nullptr); }
BOOL ReadAt(HANDLE h, void* buf, DWORD n, uint64_t at, DWORD* got) {
  OVERLAPPED o = At(at);
  return ReadFile(h, buf, n, got, &o);
}
BOOL WriteAt(HANDLE h, const void* buf, DWORD n, uint64_t at, DWORD* done) {
  OVERLAPPED o = At(at);
  return WriteFile(h, buf, n, done, &o);
}
BOOL LockWhole(HANDLE h) {
  OVERLAPPED o{};
  return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &o);
}
BOOL Flush(HANDLE h) { return FlushFileBuffers(h); }
BOOL SetEnd(HANDLE h, uint64_t length) {
  FILE_END_OF_FILE_INFO info{};
  info.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  return SetFileInformationByHandle(h, FileEndOfFileInfo, &info, sizeof info);
}
BOOL Allocate(HANDLE h, uint64_t length) {
  FILE_ALLOCATION_INFO info{};
  info.AllocationSize.QuadPart = static_cast<LONGLONG>(length);
  return SetFileInformationByHandle(h, FileAllocationInfo, &info, sizeof info);
}
BOOL Info(HANDLE h, BY_HANDLE_FILE_INFORMATION* info) { return GetFileInformationByHandle(h, info); }
DWORD Type(HANDLE h) { return GetFileType(h); }
BOOL SetAttributes(HANDLE h, DWORD attributes) {
  FILE_BASIC_INFO info{};  // times of 0 stay as they are
  info.FileAttributes = attributes;
  return SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info);
}
DWORD FinalPath(HANDLE h, wchar_t* buf, DWORD n) {
  return GetFinalPathNameByHandleW(h, buf, n, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
}
DWORD Attributes(const wchar_t* path) { return GetFileAttributesW(path); }
BOOL AttributesEx(const wchar_t* path, WIN32_FILE_ATTRIBUTE_DATA* data) {
  return GetFileAttributesExW(path, GetFileExInfoStandard, data);
}
BOOL Move(const wchar_t* from, const wchar_t* to, DWORD flags) { return MoveFileExW(from, to, flags); }
BOOL Delete(const wchar_t* path) { return DeleteFileW(path); }
HANDLE FindFirst(const wchar_t* pattern, WIN32_FIND_DATAW* data) { return FindFirstFileW(pattern, data); }
BOOL FindNext(HANDLE h, WIN32_FIND_DATAW* data) { return FindNextFileW(h, data); }
BOOL FindClose(HANDLE h) { return ::FindClose(h); }

void* MapForReading(HANDLE h, size_t length, uint64_t at) {
  HANDLE mapping = CreateFileMappingW(h, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return nullptr;
  void* base = MapViewOfFile(mapping, FILE_MAP_READ, static_cast<DWORD>(at >> 32), static_cast<DWORD>(at), length);
  // The view holds the mapping open until it is unmapped.
  CloseHandle(mapping);
  return base;
}
void Unmap(void* base) { UnmapViewOfFile(base); }

}  // namespace winos

// An open of a name relative to a folder's handle, which the Win32 file
// calls cannot make: the name is looked up in that folder and no other, so
// nothing renamed in place of the folder since it was opened is reached.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <cwchar>
#include <vector>

namespace winos {

// NtCreateFile with `folder` as the root; `disposition` and `options` are
// its own (FILE_OPEN, FILE_CREATE, FILE_OPEN_REPARSE_POINT...). The handle
// is synchronous, as CreateFileW's are; INVALID_HANDLE_VALUE with the Win32
// error set where it fails.
inline HANDLE OpenRelative(HANDLE folder, const wchar_t* leaf, DWORD access, DWORD share, DWORD disposition,
                           DWORD options) {
  UNICODE_STRING name;
  name.Length = static_cast<USHORT>(std::wcslen(leaf) * sizeof(wchar_t));
  name.MaximumLength = name.Length;
  name.Buffer = const_cast<wchar_t*>(leaf);
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE h = nullptr;
  const NTSTATUS status =
      NtCreateFile(&h, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share, disposition,
                   options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (status < 0) {
    SetLastError(RtlNtStatusToDosError(status));
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

// NtSetInformationFile with a FILE_RENAME_INFO of `leaf` and `folder` as
// its root: the file takes that name in that folder, named by no path.
// (SetFileInformationByHandle would say the same on Windows; wine's resolves
// the name from the current folder instead, or refuses a root.)
inline BOOL RenameRelative(HANDLE h, HANDLE folder, const wchar_t* leaf, BOOL replace) {
  const size_t chars = std::wcslen(leaf);
  std::vector<char> buf(sizeof(FILE_RENAME_INFO) + (chars + 1) * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buf.data());
  info->ReplaceIfExists = static_cast<BOOLEAN>(replace != FALSE);
  info->RootDirectory = folder;
  info->FileNameLength = static_cast<DWORD>(chars * sizeof(wchar_t));
  std::wmemcpy(info->FileName, leaf, chars + 1);
  IO_STATUS_BLOCK io{};
  const NTSTATUS status = NtSetInformationFile(h, &io, info, static_cast<ULONG>(buf.size()), FileRenameInformation);
  if (status < 0) {
    SetLastError(RtlNtStatusToDosError(status));
    return FALSE;
  }
  return TRUE;
}

inline BOOL DeleteOnClose(HANDLE h) {
  FILE_DISPOSITION_INFO info{};
  info.DeleteFile = TRUE;
  return SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info);
}

}  // namespace winos

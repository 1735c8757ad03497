// An open of a name relative to a folder's handle, which the Win32 file
// calls cannot make: the name is looked up in that folder and no other, so
// nothing renamed in place of the folder since it was opened is reached.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <cwchar>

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

}  // namespace winos

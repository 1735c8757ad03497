/*
 * Every counted function here first passes through Meet, which logs the call, numbers it and
 * decides whether it is the one to be hit. If it is, the function returns its own failure value
 * with the chosen error set and, except for Close, leaves the system alone; otherwise it makes the
 * real call. Handles are remembered with the name they were opened by, so that calls given only a
 * handle can be logged by file. Until Arm is called, calls pass through without being counted or
 * logged.
 */
#include "win/faulty_win_os.h"

#include <map>
#include <mutex>

#include "platform/win/os/open_relative.h"
#include "platform/win/os_calls.h"

namespace faulty_win_os {
namespace {

// Guards all the state below. It is not recursive, so code that runs inside Meet must not take it
// again.
std::mutex lock;
bool armed = false;  // counting and logging, from Arm to Disarm
Mode mode = Mode::Off;
// The count goes up before it is compared, so the first call is number 1 and a target of 0 is
// never met.
long target = 0, calls = 0;
DWORD failWith = 0;
// Set once the chosen call has been hit.
bool fired = false;
std::vector<std::string> log;
// Filled whether armed or not, so a handle opened before Arm still has its name. Entries stay
// after a close; a handle value given out again is overwritten by the next open.
std::map<HANDLE, std::string> names;

// Keeps what follows the last separator or drive colon: "sub\X.TXT" gives "X.TXT", and a bare name
// is returned whole.
std::string Base(const wchar_t* path) {
  std::wstring p(path);
  size_t cut = p.find_last_of(L"\\/:");
  std::wstring base = cut == std::wstring::npos ? p : p.substr(cut + 1);
  return std::string(base.begin(), base.end());  // the tests' names are ASCII
}

// Called from the log entries, which Meet builds while it holds the lock; it therefore takes no
// lock itself.
std::string NameOf(HANDLE h) {
  auto it = names.find(h);
  return it == names.end() ? "?" : it->second;
}

// Counts the call and logs it; true when it is to fail (the error is set).
template <typename Entry>
bool Meet(Entry entry) {
  std::lock_guard<std::mutex> hold(lock);
  if (!armed) return false;
  // Logged before the decision, so the call that is made to fail appears in the log as well.
  log.push_back(entry());
  ++calls;
  if (mode == Mode::Off || fired || calls != target) return false;
  fired = true;
  // Ends the process on the spot: no destructors run and the real call is not made.
  if (mode == Mode::Kill) TerminateProcess(GetCurrentProcess(), KillExit);
  // Set after the log entry is built, so that work done for the log cannot overwrite it.
  SetLastError(failWith);
  return true;
}

}  // namespace

// Numbering starts again at 1 with the next call. The handle names are kept, since files may be
// open across an Arm.
void Arm(Mode m, long n, DWORD error) {
  std::lock_guard<std::mutex> hold(lock);
  armed = true;
  mode = m;
  target = n;
  failWith = error;
  calls = 0;
  fired = false;
  log.clear();
}

// The count, the log and the fired flag stay readable until the next Arm.
void Disarm() {
  std::lock_guard<std::mutex> hold(lock);
  armed = false;
  mode = Mode::Off;
}

long Calls() {
  std::lock_guard<std::mutex> hold(lock);
  return calls;
}

bool Fired() {
  std::lock_guard<std::mutex> hold(lock);
  return fired;
}

std::vector<std::string> Log() {
  std::lock_guard<std::mutex> hold(lock);
  return log;
}

}  // namespace faulty_win_os

namespace winos {

using faulty_win_os::Base;
using faulty_win_os::Meet;
using faulty_win_os::NameOf;

HANDLE Create(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  if (Meet([&] { return "create " + Base(path); })) return INVALID_HANDLE_VALUE;
  HANDLE h = CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    // Meet has already released the lock, so it is taken again for the map; the open itself runs
    // without it.
    std::lock_guard<std::mutex> hold(faulty_win_os::lock);
    faulty_win_os::names[h] = Base(path);
  }
  return h;
}
// Logged in the same words as Create, with the leaf alone, so a test can look for either kind of
// open by one string.
HANDLE CreateIn(HANDLE folder, const wchar_t* leaf, DWORD access, DWORD share, DWORD disposition, DWORD options) {
  if (Meet([&] { return "create " + Base(leaf); })) return INVALID_HANDLE_VALUE;
  HANDLE h = OpenRelative(folder, leaf, access, share, disposition, options);
  if (h != INVALID_HANDLE_VALUE) {
    std::lock_guard<std::mutex> hold(faulty_win_os::lock);
    faulty_win_os::names[h] = Base(leaf);
  }
  return h;
}
BOOL SetDisposition(HANDLE h) {
  if (Meet([&] { return "delete " + NameOf(h); })) return FALSE;
  return DeleteOnClose(h);
}
// Logged as a move with MoveFileExW's flags, which it stands for.
BOOL RenameTo(HANDLE h, HANDLE folder, const wchar_t* leaf, BOOL replace) {
  if (Meet([&] {
        return "move " + NameOf(h) + " " + Base(leaf) + " " + std::to_string(replace ? MOVEFILE_REPLACE_EXISTING : 0);
      }))
    return FALSE;
  // The map is not changed by the rename: later calls on this handle are logged under the name it
  // was opened with.
  return RenameRelative(h, folder, leaf, replace);
}
// A close that fails has closed the handle all the same, as it has on every system.
BOOL Close(HANDLE h) {
  if (Meet([&] { return "close " + NameOf(h); })) {
    // CloseHandle may change the last error, so the chosen one is kept and put back.
    const DWORD error = GetLastError();
    CloseHandle(h);
    SetLastError(error);
    return FALSE;
  }
  return CloseHandle(h);
}
BOOL Read(HANDLE h, void* buf, DWORD n, DWORD* got) {
  if (Meet([&] { return "read " + NameOf(h); })) return FALSE;
  return ReadFile(h, buf, n, got, nullptr);
}
BOOL ReadAt(HANDLE h, void* buf, DWORD n, uint64_t at, DWORD* got) {
  if (Meet([&] { return "read " + NameOf(h); })) return FALSE;
  // The 64-bit position is split into two halves: 0x100000005 gives a high part of 1 and a low
  // part of 5. With a position given this way, a read at the end of the file returns FALSE with
  // ERROR_HANDLE_EOF, not TRUE with 0 bytes.
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(at);
  o.OffsetHigh = static_cast<DWORD>(at >> 32);
  return ReadFile(h, buf, n, got, &o);
}
BOOL WriteAt(HANDLE h, const void* buf, DWORD n, uint64_t at, DWORD* done) {
  if (Meet([&] { return "write " + NameOf(h); })) return FALSE;
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(at);
  o.OffsetHigh = static_cast<DWORD>(at >> 32);
  return WriteFile(h, buf, n, done, &o);
}
BOOL LockWhole(HANDLE h) {
  if (Meet([&] { return "lock " + NameOf(h); })) return FALSE;
  OVERLAPPED o{};
  // Without LOCKFILE_FAIL_IMMEDIATELY this waits until the lock is granted. The range starts at 0
  // and covers the largest length.
  return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &o);
}
BOOL Flush(HANDLE h) {
  if (Meet([&] { return "flush " + NameOf(h); })) return FALSE;
  return FlushFileBuffers(h);
}
BOOL SetEnd(HANDLE h, uint64_t length) {
  if (Meet([&] { return "end " + NameOf(h); })) return FALSE;
  FILE_END_OF_FILE_INFO info{};
  info.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  return SetFileInformationByHandle(h, FileEndOfFileInfo, &info, sizeof info);
}
BOOL Allocate(HANDLE h, uint64_t length) {
  if (Meet([&] { return "allocate " + NameOf(h); })) return FALSE;
  // An allocation smaller than the file's length also cuts the file to that size.
  FILE_ALLOCATION_INFO info{};
  info.AllocationSize.QuadPart = static_cast<LONGLONG>(length);
  return SetFileInformationByHandle(h, FileAllocationInfo, &info, sizeof info);
}
BOOL Info(HANDLE h, BY_HANDLE_FILE_INFORMATION* info) {
  if (Meet([&] { return "info " + NameOf(h); })) return FALSE;
  return GetFileInformationByHandle(h, info);
}
DWORD Type(HANDLE h) {
  // The system returns this value for a type it does not know as well, so only the last error
  // tells a failure apart.
  if (Meet([&] { return "type " + NameOf(h); })) return FILE_TYPE_UNKNOWN;
  return GetFileType(h);
}
BOOL SetAttributes(HANDLE h, DWORD attributes) {
  if (Meet([&] { return "attributes " + NameOf(h); })) return FALSE;
  // Times left at zero are not changed by the system, so only the attributes are set.
  FILE_BASIC_INFO info{};
  info.FileAttributes = attributes;
  return SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info);
}
DWORD FinalPath(HANDLE h, wchar_t* buf, DWORD n) {
  if (Meet([&] { return "finalpath " + NameOf(h); })) return 0;
  return GetFinalPathNameByHandleW(h, buf, n, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
}
DWORD Attributes(const wchar_t* path) {
  if (Meet([&] { return "attributes " + Base(path); })) return INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesW(path);
}
BOOL AttributesEx(const wchar_t* path, WIN32_FILE_ATTRIBUTE_DATA* data) {
  if (Meet([&] { return "attributes " + Base(path); })) return FALSE;
  return GetFileAttributesExW(path, GetFileExInfoStandard, data);
}
BOOL Move(const wchar_t* from, const wchar_t* to, DWORD flags) {
  if (Meet([&] { return "move " + Base(from) + " " + Base(to) + " " + std::to_string(flags); })) return FALSE;
  return MoveFileExW(from, to, flags);
}
BOOL Delete(const wchar_t* path) {
  if (Meet([&] { return "delete " + Base(path); })) return FALSE;
  return DeleteFileW(path);
}
HANDLE FindFirst(const wchar_t* pattern, WIN32_FIND_DATAW* data) {
  if (Meet([&] { return "find " + Base(pattern); })) return INVALID_HANDLE_VALUE;
  return FindFirstFileW(pattern, data);
}
// Neither this nor FindClose is counted, so the number of entries in a folder does not shift the
// numbers of later calls.
BOOL FindNext(HANDLE h, WIN32_FIND_DATAW* data) { return FindNextFileW(h, data); }
// The leading colons reach the system's function; without them this would call itself.
BOOL FindClose(HANDLE h) { return ::FindClose(h); }

void* MapForReading(HANDLE h, size_t length, uint64_t at) {
  if (Meet([&] { return "map " + NameOf(h); })) return nullptr;
  // Sizes of 0 mean the whole file as it is now, which fails for an empty file. The mapping and
  // the view count as one call.
  HANDLE mapping = CreateFileMappingW(h, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return nullptr;
  void* base = MapViewOfFile(mapping, FILE_MAP_READ, static_cast<DWORD>(at >> 32), static_cast<DWORD>(at), length);
  // The view keeps the mapping alive until Unmap, so the handle is not needed any longer.
  CloseHandle(mapping);
  return base;
}
void Unmap(void* base) { UnmapViewOfFile(base); }

}  // namespace winos

// Record files and text files with DOS error numbers, and the one way a
// failure ends the program.
//
// Every operation here is checked. A failure throws RuntimeError; the entry
// point catches it, restores the terminal, prints "Runtime error N at PLACE."
// and exits with N.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/short_text.h"

// DOS error numbers.
namespace dos_error {
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;
constexpr int InvalidHandle = 6;
constexpr int ShortRead = 100;
constexpr int WriteFailed = 101;
constexpr int FileNotOpen = 103;
constexpr int WriteProtected = 150;
constexpr int DriveNotReady = 152;
constexpr int HardwareFailure = 162;
}  // namespace dos_error

struct RuntimeError {
  int Code;
  std::string Place;
};

// An orderly end with an exit code (after Esc or the write-protection
// refusal); unwinds to the entry point like a run-time error.
struct ProgramExit {
  int Code;
};

[[noreturn]] void RunError(int code, std::string_view place);
[[noreturn]] void Halt(int code);
int DosErrorFromErrno(int err);

// --- Record files -------------------------------------------------------

struct RecordFile {
  int Fd = -1;
  std::string Name;
  size_t RecSize = 0;
  int32_t Pos = 0;
};

void Assign(RecordFile& f, std::string_view name, size_t recSize);
// Opens an existing file for reading and writing; returns 0 or the error.
int TryReset(RecordFile& f);
// Creates the file anew, empty, for reading and writing; returns 0 or the error.
int TryRewrite(RecordFile& f);
void Seek(RecordFile& f, int32_t record);
void Read(RecordFile& f, void* record);
void Write(RecordFile& f, const void* record);
// Write that reports its outcome instead of ending the program.
int TryWrite(RecordFile& f, const void* record);
int32_t FileSize(RecordFile& f);
// Length in bytes, a trailing fragment that is no whole record included.
int64_t FileBytes(RecordFile& f);
int32_t FilePos(RecordFile& f);
bool Eof(RecordFile& f);
void Close(RecordFile& f);
bool IsOpen(const RecordFile& f);

// --- Text files -----------------------------------------------------------
// Lines are written with CR LF. Reading takes a line up to CR LF or a lone
// LF, keeps its first bytes up to a limit and skips the rest, and stops at
// Ctrl-Z.

struct TextFile {
  int Fd = -1;
  std::string Name;
  bool Writing = false;
  std::string Buf;  // read-ahead
  size_t BufPos = 0;
  bool SawEnd = false;  // end of the file's bytes or a Ctrl-Z
};

// Opens for reading; returns 0 or the error.
int TryOpenRead(TextFile& f, std::string_view name);
// Creates anew (replacing any file of that name) for writing.
void Create(TextFile& f, std::string_view name);
// Opens an existing file for appending; a missing one is error 2.
void OpenAppend(TextFile& f, std::string_view name);
bool AtEnd(TextFile& f);
// The next line's bytes without its line end, at most `limit` of them.
std::string ReadLineBytes(TextFile& f, size_t limit);
void WriteLine(TextFile& f, std::string_view bytes);
void Close(TextFile& f);

// --- Whole-file replacement ------------------------------------------------
// A replacement is written to a temporary file beside the target, flushed to
// disk and renamed over the target: a crash at any moment leaves either the
// old file or the new one. A stale temporary file is removed first, never
// followed through a link.

void CreateTemp(RecordFile& f, std::string_view tempName, size_t recSize);
void CreateTemp(TextFile& f, std::string_view tempName);
// The replacement of the text file `target`, begun as `tempName`; a target
// that may not be replaced (CheckReplaceable) ends the program first.
void CreateReplacement(TextFile& f, std::string_view target, std::string_view tempName);
// Flushes and closes `f`, then renames it over `target`.
void CommitTemp(RecordFile& f, std::string_view target);
void CommitTemp(TextFile& f, std::string_view target);
// Writes many records at the position in one call (for bulk copies).
void WriteRecords(RecordFile& f, const void* records, int32_t count);
// Reads up to `count` records at the position; returns how many were read.
int32_t ReadRecords(RecordFile& f, void* records, int32_t count);
// Copies every byte of `from` from its position to its end, a trailing
// fragment that is no whole record included, to `to` at its position. Both
// positions then stand past the whole records copied.
void CopyRest(RecordFile& from, RecordFile& to);
// Reserves room on the disk for a file that is to reach `bytes` (and makes
// it that long), so that it is written faster and a full disk shows at once
// (101). A file system that cannot reserve is no error.
void Reserve(RecordFile& f, int64_t bytes);
// Starts writing `count` records from `record` on to the disk without waiting,
// so that the flush of CommitTemp has less left to wait for. Only a hint:
// failures are the flush's to report.
void StartWriteback(RecordFile& f, int32_t record, int32_t count);
// Closes and removes a temporary file that is not to be committed; never
// fails, so that it can clean up on the way out of an error.
void DiscardTemp(RecordFile& f) noexcept;
void DiscardTemp(TextFile& f) noexcept;

// --- Plain file tests -----------------------------------------------------

// True when a file of that name exists and is not a directory.
bool FileExists(std::string_view name);
// 0 when `name` is missing or is a file that may be rewritten; otherwise the
// DOS error number of the refusal (5 for a directory or a read-only file).
// A file without any write permission bit counts as read-only even where
// the process could override it, as the read-only attribute would.
int CheckReplaceable(std::string_view name);

// --- Durability ----------------------------------------------------------------

// Waits until what was written to the file is on the disk.
void Flush(RecordFile& f);
void Flush(TextFile& f);

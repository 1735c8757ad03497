// Record files and text files with DOS error numbers, and the one way a
// whole file is replaced.
//
// Every operation here is checked. A failure throws RuntimeError (errors.h);
// the entry point catches it, restores the terminal, prints "Runtime error N
// at PLACE." and exits with N.
//
// A name that is a symbolic link leads where the link points, but only a
// link that belongs to the user the program runs as or to the owner of the
// folder holding it is followed (and so each link on the way); any other is
// taken for what it is, no regular file (error 5). The Windows back end
// checks no owner and follows every link.
//
// What a stop can leave behind is said per operation. "Kill" is a process
// that ends at any instruction (SIGKILL, a crash); "power cut" also loses
// every byte and every directory change not yet flushed to the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

// An open file of the operating system; closed when the value goes.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(intptr_t os) : os_(os) {}
  FileHandle(FileHandle&& other) noexcept : os_(other.Release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  bool IsOpen() const { return os_ != -1; }
  intptr_t Os() const { return os_; }
  intptr_t Release() {
    intptr_t os = os_;
    os_ = -1;
    return os;
  }
  // Closes now; 0 or the DOS error of the close.
  int Close();

 private:
  intptr_t os_ = -1;
};

// Which file a name or an open file is, to tell whether a name still leads
// to the same file after a replacement.
struct FileIdentity {
  uint64_t Device = 0;
  uint64_t Node = 0;
  bool Exists = false;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// --- Record files -------------------------------------------------------
// Positions and sizes count whole records: bytes at the end that make no
// whole record (a copy cut short, a torn append) are never read by a loop
// that runs to the end, so they cannot jam the program.

struct RecordFile {
  FileHandle Handle;
  std::string Name;
  size_t RecSize = 0;
  int32_t Pos = 0;
};

void Assign(RecordFile& f, std::string_view name, size_t recSize);
// Opens an existing regular file for reading and writing; 0 or the error
// (5 for a directory, a FIFO, a device).
int TryReset(RecordFile& f);
// The same for reading only: nothing can be written through `f`.
int TryOpenToRead(RecordFile& f);
void Seek(RecordFile& f, int32_t record);
// A read that finds less than a whole record fails (100).
void Read(RecordFile& f, void* record);
// Reads up to `count` whole records at the position; returns how many.
int32_t ReadRecords(RecordFile& f, void* records, int32_t count);
// In place, at the position; at the end the file grows by the record. Kill:
// the record old or new. Power cut: also torn, as the disk writes it.
void Write(RecordFile& f, const void* record);
// Write that reports its outcome instead of ending the program.
int TryWrite(RecordFile& f, const void* record);
void WriteRecords(RecordFile& f, const void* records, int32_t count);
// The same at a given record, leaving the position as it is.
int32_t ReadRecordsAt(RecordFile& f, int32_t at, void* records, int32_t count);
void WriteRecordsAt(RecordFile& f, int32_t at, const void* records, int32_t count);
int32_t FileSize(RecordFile& f);  // whole records
int64_t FileBytes(RecordFile& f);  // a fragment at the end included
// Up to `size` bytes from byte `offset` on, a fragment at the end included;
// returns how many there were. The position is left as it is.
int64_t ReadBytesAt(RecordFile& f, int64_t offset, void* data, size_t size);
int32_t FilePos(const RecordFile& f);
bool Eof(RecordFile& f);  // position at or past the last whole record
// Cuts the file to `bytes`; kill or power cut: cut or not.
void Truncate(RecordFile& f, int64_t bytes);
// Waits until what was written is on the disk.
void Flush(RecordFile& f);
FileIdentity IdentityOf(RecordFile& f);
void Close(RecordFile& f);
bool IsOpen(const RecordFile& f);
// Reserves room on the disk for a file that is to reach `bytes` (on POSIX
// also making it that long), so that it is written faster and a full disk
// shows at once (101). A file system that cannot reserve is no error.
void Reserve(RecordFile& f, int64_t bytes);
// Starts writing `count` records from `record` on to the disk without waiting,
// so that a later flush has less left to wait for. Only a hint.
void StartWriteback(RecordFile& f, int32_t record, int32_t count);
// Copies every byte of `from` from its position to its end, a fragment at
// the end included, to `to` at its position. Both positions then stand past
// the whole records copied.
void CopyRest(RecordFile& from, RecordFile& to);

// A read-only view of records of an open file, mapped from the file's cache
// rather than copied; unmapped when the value goes. Empty where the system
// cannot map the file: the caller then reads the records instead. The
// records in view are those of the file now, also as it is written to.
class RecordView {
 public:
  RecordView() = default;
  RecordView(void* base, size_t length, const char* data) : base_(base), length_(length), data_(data) {}
  RecordView(RecordView&& other) noexcept;
  RecordView& operator=(RecordView&& other) noexcept;
  RecordView(const RecordView&) = delete;
  RecordView& operator=(const RecordView&) = delete;
  ~RecordView();
  bool Empty() const { return data_ == nullptr; }
  const char* Data() const { return data_; }  // the first record in view

 private:
  void* base_ = nullptr;
  size_t length_ = 0;
  const char* data_ = nullptr;
};
// Records first .. first + count - 1, which must be whole records of the file.
RecordView ViewRecords(RecordFile& f, int32_t first, int32_t count);
// Hands records first .. first + count - 1 to `use` in file order, some at a
// time: `use(records, offset of the first of them in the range, how many)`.
// Straight from the file's cache where it can be viewed, else read; a range
// that runs past the last whole record fails as a short read (100). The
// position is left as it is.
void ForEachRecords(RecordFile& f, int32_t first, int32_t count,
                    const std::function<void(const char*, int32_t, int32_t)>& use);

// --- Text files -----------------------------------------------------------
// Reading takes a line up to CR LF, a lone CR or a lone LF, keeps its first
// bytes and skips the rest, and stops at a Ctrl-Z.

struct TextFile {
  FileHandle Handle;
  std::string Name;
  std::string Buf;  // read-ahead
  size_t BufPos = 0;
  bool SawEnd = false;  // end of the file's bytes
};

// Opens a regular file for reading; 0 or the error (5 for a directory, a
// FIFO, a device: nothing that could block is ever opened).
int TryOpenRead(TextFile& f, std::string_view name);
bool AtEnd(TextFile& f);
// The next line's bytes without its line end, at most `keep` of them.
std::string ReadLine(TextFile& f, size_t keep = 255);
// The next bytes as they are in the file, Ctrl-Z and line ends included;
// empty at the end. Valid until the next read of `f`.
std::string_view ReadChunk(TextFile& f);
void Close(TextFile& f);

// Appends one line and its CR LF to an existing regular file and flushes
// it, holding an exclusive lock on the file meanwhile, so that programs
// sharing the file (through links) append one after another; the line goes
// at the end as the system sees it then, never over another's. The line
// goes in whole or not at all: a write that fails is cut back to the old
// length before the run-time error, where the file still ends with what
// this write put there. Kill: whole or not at all. Power cut: whole or not
// at all only where the file system writes data before the new length (as
// ext4's default ordered mode does); elsewhere the file may end in part of
// the line or in zeros.
void AppendLine(std::string_view name, std::string_view bytes);
// Appends `lines`, whole lines each ending in LF, to an existing regular
// file in one write, under the same lock and with the same cut-back and
// flush as AppendLine. A last line that does not end in LF (a power cut tore
// it) is cut off first, so that what was there stays a file of whole lines.
// Kill: the lines whole or not at all (the torn line cut or not). Power cut:
// the same where the file system writes data before the new length (ext4's
// ordered mode); elsewhere the file may end in part of them or in zeros.
void AppendWholeLines(std::string_view name, std::string_view lines);
// The last `max` bytes of a regular file (all of a smaller one); false when
// it cannot be read.
bool ReadFileTail(std::string_view name, size_t max, std::string& bytes);

// A folder held open, in which files are then named by their leaf alone
// (see "Files of the program's own" below).
struct HeldFolder {
  FileHandle Handle;
  std::string Path;  // with its separator, empty for the current folder; for messages
};

// --- Whole-file replacement ------------------------------------------------
// The new contents go to a temporary file beside the file the name leads to
// (a symbolic link is followed to its target, so that the link survives and
// the target changes; its folder is held from then on and every later call
// is made in it), created exclusively and never followed itself, with
// the old file's access rights (on Windows its attributes); at Commit it is
// flushed, renamed over that target, and the directory is flushed. Kill or
// power cut at any moment: the old file or the new one, never a mixture or
// none; at most a temporary file beside it, which the next replacement
// removes. A replacement that is not committed removes its temporary file,
// on every way out of an error.

class Replacement {
 public:
  // A target that may not be replaced (a directory, a FIFO or device, a
  // read-only file) ends the program with error 5 before anything is made.
  // `recSize` is the record size of File().
  Replacement(std::string_view target, std::string_view tempName, size_t recSize = 1);
  // The same for the file `leaf` of a folder held already (HoldFolderOf),
  // so that the file a caller looked at is the one replaced; the folder is
  // the replacement's from then on. A folder that is not held (its hold
  // failed) is held from `target` now, which reports the failure.
  Replacement(HeldFolder&& folder, std::string_view leaf, std::string_view target, std::string_view tempName,
              size_t recSize = 1);
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement();

  // Text, appended through a buffer.
  void Write(std::string_view bytes);
  void WriteLine(std::string_view bytes);
  // The temporary file as records, for writes at chosen places and reads
  // back; not to be mixed with Write in one replacement.
  RecordFile& File() { return temp_; }
  FileIdentity Identity();
  // `replaced` is the target as this program holds it open, if it does.
  // Where the system cannot rename over an open file (Windows), it is
  // closed just before the rename; elsewhere it stays open. Either way the
  // caller opens the target anew afterwards.
  void Commit(RecordFile* replaced = nullptr);
  // True once the new file has taken the target's name, even if flushing
  // the directory afterwards failed.
  bool Committed() const { return committed_; }
  const std::string& TargetPath() const { return target_; }

 private:
  void Start(std::string_view target, std::string_view tempName, size_t recSize);
  void Drain();
  RecordFile temp_;
  std::string target_;
  HeldFolder folder_;
  std::string leaf_, tempLeaf_;
  std::string buf_;
  int64_t written_ = 0;
  bool committed_ = false;
};

// --- Plain file operations ----------------------------------------------

// True when the name leads to a regular file (not a directory, FIFO, device).
bool FileExists(std::string_view name);
FileIdentity IdentityOf(std::string_view name);
// 0 when `name` is missing or leads to a regular file that may be rewritten;
// otherwise the DOS error of the refusal (5 for a directory, a FIFO or
// device, a read-only file). A file without any write permission bit counts
// as read-only even where the process could override it, as the read-only
// attribute would.
int CheckReplaceable(std::string_view name);
// Whole contents of a small regular file; false when it cannot be read.
bool ReadWholeFile(std::string_view name, std::string& bytes);
// The same for a file of the program's own making, such as an editor's
// copy: a link in its place is not followed, and another user's file is
// none (false); also when it was last written (nanoseconds since 1970).
bool ReadRegularFile(std::string_view name, std::string& bytes, int64_t& modified);
// When the regular file `name` leads to was last written, in nanoseconds
// since 1970; -1 when there is no such file.
int64_t ModifiedTime(std::string_view name);
// Writes a new file `name`: a stale one is removed first (a link itself,
// never its target) and the new one is created exclusively. With `durable`
// it is flushed, and its directory too, before this returns. 0 or the DOS
// error (nothing is left behind then).
int WriteNewFile(std::string_view name, std::string_view bytes, bool durable = false);
// Moves whatever is at `name` (a file, a link itself, a directory) to
// `asideName` in the same folder, replacing an earlier one there that is
// no directory; nothing at `name` is fine. Where it cannot be moved, a file
// or link is removed. Kill or power cut: the old name or the new one.
void SetAside(std::string_view name, std::string_view asideName);
// Removes a name (a link itself, never its target); a missing one is fine.
// With `durable` the directory is flushed afterwards. 0 or the DOS error of
// the removal or of the flush.
[[nodiscard]] int RemoveFile(std::string_view name, bool durable = false);
// True when `name`, its links followed (to a file that need not exist yet),
// leads to one of `names` in the current folder (case aside) or to the same
// file as one of them (a hard link).
bool LeadsToAnyOf(std::string_view name, const std::vector<std::string>& names);
// Removes the temporary file `tempName` that a replacement of `target`
// would use, wherever the target's links lead; nothing there is fine.
void RemoveTemporaryBeside(std::string_view target, std::string_view tempName);
// Proves that a file can be made, written and renamed beside each file the
// names lead to (each folder once), using the two given names; 0 or the
// first error. Nothing is left behind.
int ProbeFolders(std::initializer_list<std::string_view> besides, std::string_view tempName,
                 std::string_view renamedName);

// Keeps an open file that is no longer wanted (one whose name a replacement
// has taken) until ReleaseRetired: the close of a replaced file's last
// descriptor makes the system drop its cached pages there and then, which
// for a large vocabulary is better done while the learner reads the
// question than before it is shown. Closing changes nothing on the disk.
// Only the latest is kept: an earlier one is closed here.
void Retire(FileHandle handle);
// Closes what Retire kept; the terminal and the plain lines do it when they
// begin to wait.
void ReleaseRetired();

// --- Files of the program's own, in a held folder ---------------------------
// A name is resolved once to the folder its file lies in, which is then held
// open; every later call on a file there is made from that handle by the
// leaf name alone, so a link or folder swapped in after the check is never
// followed. A file is the program's own only when it is a regular file, no
// link, of the user the program runs as (the Windows back end knows no
// owners: any regular file is). Another user's file is never read, renamed
// or removed, and its presence is no error.

// What ReadOwnFile and RemoveOwnFile return for a name that holds something
// other than a file of the program's own.
constexpr int NotOurs = -1;

// Holds the folder that the file `name` leads to lies in (links followed
// as the owner rule lets them), and gives the file's leaf there. 0 or the
// DOS error.
int HoldFolderOf(std::string_view name, HeldFolder& out, std::string& leaf);
// The same for the name itself: its last part is not followed where it is
// a link, so that the link itself can be replaced or removed.
int HoldFolderOfName(std::string_view name, HeldFolder& out, std::string& leaf);
// The whole of the program's own file `leaf`: 0; 2 when there is none;
// NotOurs (never opened); or the DOS error of opening or reading it.
int ReadOwnFile(const HeldFolder& in, std::string_view leaf, std::string& bytes);
// Writes `bytes` as a new file of the program's own, flushed with its
// folder, at `leaf` where that name is free or holds one of its own (which
// goes), and otherwise at `leaf` + "." + a part no one had; `made` is the
// name used. 0 or the DOS error (nothing is left behind then). Kill: no
// file, or the old one of the program's own, or the new one whole. Power
// cut: the same, as the folder is flushed before this returns.
int WriteOwnFile(const HeldFolder& in, std::string_view leaf, std::string_view bytes, std::string& made);
// Appends `bytes` to the program's own file `leaf` and flushes it: 0,
// NotOurs, or the DOS error. Kill: all of them or none. Power cut: also
// any first part of them.
int AppendOwnFile(const HeldFolder& in, std::string_view leaf, std::string_view bytes);
// Removes the program's own file `leaf` and flushes the folder: 0; 0 when
// there is none; NotOurs, left as it is; or the DOS error. Kill or power
// cut: removed or not.
int RemoveOwnFile(const HeldFolder& in, std::string_view leaf);
// Removes a symbolic link `leaf` of the user the program runs as (the link
// itself, never its target; it holds no data of its own) and flushes the
// folder: 0, 0 when there is none, NotOurs for anything else, or the DOS
// error.
int RemoveOwnLink(const HeldFolder& in, std::string_view leaf);
// The names of the program's own files in the folder that are `leaf`, or
// `leaf` + "." + anything, `leaf` itself first. 0 or the DOS error of a
// look that failed.
int OwnFilesNamed(const HeldFolder& in, std::string_view leaf, std::vector<std::string>& names);
// Renames the program's own file `leaf` to `aside` (replacing an earlier
// one of the program's own there, unless `replaceOwn` is false), or beside
// any other file of that name to `aside` + "." + a part no one had; the
// folder is flushed. Kill or power cut: the old name or the new one. 0 or
// the DOS error.
int SetOwnAside(const HeldFolder& in, std::string_view leaf, std::string_view aside, bool replaceOwn = true);

// What FileExists, IdentityOf and ModifiedTime say, of the file `leaf` of a
// held folder as it is there: a link at `leaf` is not followed (it is what
// HoldFolderOf did not follow), nor anything swapped in for the folder since.
bool FileExistsIn(const HeldFolder& in, std::string_view leaf);
FileIdentity IdentityIn(const HeldFolder& in, std::string_view leaf);
int64_t ModifiedTimeIn(const HeldFolder& in, std::string_view leaf);
// ReadWholeFile and TryOpenToRead of the file `leaf` as it is there: a link
// at `leaf` is not followed, so the file read is the one looked at. `f`
// keeps its name for messages.
bool ReadWholeFileIn(const HeldFolder& in, std::string_view leaf, std::string& bytes);
int TryOpenToReadIn(RecordFile& f, const HeldFolder& in, std::string_view leaf);

// --- One program per vocabulary --------------------------------------------

// Takes an exclusive lock for the rest of the run on the vocabulary that
// `name` leads to; the kernel releases it on any exit. 0 when taken (or
// where the folder cannot be locked at all), otherwise the process number
// of the holder, or -1 when it is not known.
long LockVocabulary(std::string_view name);

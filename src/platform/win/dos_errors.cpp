/*
 * Turns a Windows error code into a DOS error number in two steps: one run of consecutive codes is
 * shifted by arithmetic, and the rest go through a switch that folds several causes into one
 * number. It keeps no state, and the cause cannot be recovered from a folded result.
 */
#include "platform/win/dos_errors.h"

#include "platform/files.h"

namespace winfiles {

namespace {

// The Windows codes this table names (winerror.h), spelt out so that the
// table builds on any system.
enum : uint32_t {
  FileNotFound = 2, PathNotFound = 3, TooManyOpenFiles = 4, AccessDenied = 5, InvalidHandle = 6,
  InvalidDrive = 15, WriteProtect = 19, GenFailure = 31, SharingViolation = 32, LockViolation = 33,
  HandleEof = 38, HandleDiskFull = 39, BadNetPath = 53, DevNotExist = 55, FileExists = 80, DiskFull = 112,
  InvalidName = 123, BadPathname = 161, AlreadyExists = 183, FilenameTooLong = 206, FileTooLarge = 223,
  Directory = 267, DeletePending = 303, MediaChanged = 1110, NoMediaInDrive = 1112, IoDevice = 1117,
  DiskQuotaExceeded = 1295, CantResolveFilename = 1921,
};

}  // namespace

// With WriteProtected at 150, code 19 gives 150 and 31 gives 162; 32, a sharing violation, is just
// past the range and reaches the switch.
int DosErrorFromWindows(uint32_t error) {
  // ERROR_WRITE_PROTECT .. ERROR_GEN_FAILURE are the critical errors 0 to 12.
  if (error >= WriteProtect && error <= GenFailure) return dos_error::WriteProtected + static_cast<int>(error - WriteProtect);
  switch (error) {
    case FileNotFound: return dos_error::FileNotFound;
    case PathNotFound:
    case InvalidDrive:
    case BadNetPath:
    case InvalidName:
    case BadPathname:
    case FilenameTooLong:
    case Directory:
    case CantResolveFilename: return dos_error::PathNotFound;
    case TooManyOpenFiles: return dos_error::TooManyOpenFiles;
    // Code that must tell these apart, such as Retried in files.cpp, tests GetLastError before
    // converting.
    case AccessDenied:
    case SharingViolation:
    case LockViolation:
    case FileExists:
    case AlreadyExists:
    case DeletePending: return dos_error::AccessDenied;
    case InvalidHandle: return dos_error::InvalidHandle;
    case HandleEof: return dos_error::ShortRead;
    // Reserve in files.cpp reports only WriteFailed, so a code added to this group also becomes an
    // error there.
    case HandleDiskFull:
    case DiskFull:
    case FileTooLarge:
    case DiskQuotaExceeded: return dos_error::WriteFailed;
    case DevNotExist:
    case MediaChanged:
    case NoMediaInDrive: return dos_error::DriveNotReady;
    // Zero lands here too, so the result is never a sign of success.
    default: return dos_error::HardwareFailure;  // ERROR_IO_DEVICE among them
  }
}

}  // namespace winfiles

#include "platform/posix/dos_errors.h"

#include <cerrno>

#include "platform/errors.h"

namespace posix_errors {

int DosErrorFromErrno(int err) {
  switch (err) {
    case ENOENT: return dos_error::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return dos_error::PathNotFound;
    case EMFILE:
    case ENFILE: return dos_error::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return dos_error::AccessDenied;
    case EBADF: return dos_error::InvalidHandle;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return dos_error::WriteFailed;
    case EROFS: return dos_error::WriteProtected;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return dos_error::DriveNotReady;
    default: return dos_error::HardwareFailure;
  }
}

}  // namespace posix_errors

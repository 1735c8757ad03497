// The one table of POSIX errors (errno) as the DOS error numbers of
// files.h, for every call of the POSIX back ends.
#pragma once

namespace posix_errors {

// A missing name 2, a missing folder on the way 3, a refusal 5, a full disk
// 101, a read-only file system 150, a missing medium 152, anything else a
// hardware failure (162).
int DosErrorFromErrno(int err);

}  // namespace posix_errors

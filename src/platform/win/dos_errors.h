// Windows error codes (GetLastError) as the DOS error numbers of files.h.
// Pure, so that tests on any system can check it.
#pragma once

#include <cstdint>

namespace winfiles {

// The DOS critical errors (write-protected, not ready, ... general failure),
// which Windows numbers from 19, become 150 upwards, as DOS programs report
// them; the rest keep their DOS meaning (2, 3, 4, 5, 6, 101 for a full disk,
// 100 for a read past the end); anything else is a hardware failure (162).
int DosErrorFromWindows(uint32_t error);

}  // namespace winfiles

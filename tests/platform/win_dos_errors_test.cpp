// Windows error codes to DOS error numbers, pure: the codes are spelt out
// as winerror.h numbers them, the results as DOS programs report them
// (critical errors 150 upwards in the order of the DOS critical-error codes).
#include <gtest/gtest.h>

#include "platform/win/dos_errors.h"

namespace {

TEST(WinDosErrors, WindowsCodesAsDosNumbers) {
  struct Case {
    uint32_t windows;
    int dos;
    const char* what;
  } cases[] = {
      {2, 2, "file not found"},
      {3, 3, "path not found"},
      {123, 3, "a name the file system cannot take"},
      {206, 3, "a name too long"},
      {4, 4, "too many open files"},
      {5, 5, "access denied (a read-only file, a directory)"},
      {32, 5, "a sharing violation"},
      {80, 5, "a file that exists already"},
      {6, 6, "an invalid handle"},
      {38, 100, "a read past the end"},
      {112, 101, "the disk is full"},
      {39, 101, "the disk is full (for a handle)"},
      {1295, 101, "a quota exceeded"},
      {19, 150, "the disk is write-protected"},
      {20, 151, "an unknown unit"},
      {21, 152, "the drive is not ready"},
      {23, 154, "a CRC error"},
      {25, 156, "a seek error"},
      {27, 158, "a sector not found"},
      {29, 160, "a write fault"},
      {30, 161, "a read fault"},
      {31, 162, "a general failure"},
      {1112, 152, "no disk in the drive"},
      {1117, 162, "an I/O device error"},
      {1450, 162, "anything else"},
  };
  for (const Case& c : cases) EXPECT_EQ(winfiles::DosErrorFromWindows(c.windows), c.dos) << c.what;
}

}  // namespace

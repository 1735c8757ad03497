// DOS error numbers, and the one way a failure or an orderly end leaves the
// program: thrown here, caught at the entry point, which restores the
// terminal before it reports.
#pragma once

#include <string>
#include <string_view>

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

/*
 * Changes environment variables for tests and puts fake programs in place by copying one prebuilt
 * executable to the path asked for.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>

#include "support/fixture.h"
#include "support/os_helpers.h"

// _putenv changes the run-time's copy and the process's own environment.
void SetEnv(const std::string& name, const std::string& value) { _putenv((name + "=" + value).c_str()); }
// With nothing after the equals sign _putenv removes the variable, so SetEnv with an empty value
// does too.
void UnsetEnv(const std::string& name) { _putenv((name + "=").c_str()); }

namespace {

// fake_program.exe, built beside the tests.
std::filesystem::path FakeProgram() {
  wchar_t self[MAX_PATH];
  // The running executable's own path, so the current directory doesn't matter.
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return std::filesystem::path(std::wstring(self, n)).parent_path() / "fake_program.exe";
}

}  // namespace

void MakeFakeProgram(const std::string& path, const std::string& extra) {
  // A failure returns from this function only: nothing is copied, but the caller goes on.
  ASSERT_TRUE(extra.empty()) << "a fake program runs no shell commands here: " << extra;
  std::filesystem::copy_file(FakeProgram(), path, std::filesystem::copy_options::overwrite_existing);
}

void MakeShowingProgram(const std::string& path) {
  MakeFakeProgram(path);
  // For a.exe this leaves an empty a.exe.show beside it.
  WriteFileBytes(path + ".show", "");
}

/*
 * The test program doubles as its own child. Register objects fill a table of parts before main
 * runs, Start launches the same executable with --child and a part's name, and main in that
 * process hands over to RunPart instead of running the tests.
 */
#include "win/self.h"

#include <gtest/gtest.h>

#include <map>

namespace self {
namespace {

std::map<std::string, Part>& Parts() {
  // Built on first use, so a Register in another source file works whichever is initialised first.
  static std::map<std::string, Part> parts;
  return parts;
}

// Arguments as the run-time reads them back (the tests' own are plain).
std::wstring Quoted(const std::string& arg) {
  std::wstring out = L"\"";
  for (char c : arg) {
    if (c == '"') out += L'\\';
    out += static_cast<wchar_t>(static_cast<unsigned char>(c));
  }
  if (!arg.empty() && arg.back() == '\\') out += L'\\';
  return out + L"\"";
}

}  // namespace

Register::Register(const char* name, Part part) { Parts()[name] = part; }

int RunPart(const std::string& name, const std::vector<std::string>& args) {
  auto it = Parts().find(name);
  return it == Parts().end() ? -1 : it->second(args);
}

HANDLE Start(const std::string& name, const std::vector<std::string>& args) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring line = L"\"" + std::wstring(exe) + L"\" --child " + Quoted(name);
  for (const auto& a : args) line += L" " + Quoted(a);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write to the command line, so it gets the string's own buffer.
  if (!CreateProcessW(exe, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return nullptr;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

int Run(const std::string& name, const std::vector<std::string>& args) {
  HANDLE p = Start(name, args);
  if (p == nullptr) return -1;
  WaitForSingleObject(p, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(p, &code);
  CloseHandle(p);
  // A part that returns -1 also comes back as -1, the same as a failed start.
  return static_cast<int>(code);
}

}  // namespace self

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--child") return self::RunPart(argv[2], {argv + 3, argv + argc});
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

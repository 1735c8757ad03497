// Stands in for NOTEPAD.EXE, EXPLORER.EXE or any program a test runs under
// a name of its own (a copy of this program). It appends one line for its
// call to calls.txt in its working directory: its file name, then each
// argument in brackets, as CommandLineToArgvW reads the command line, in
// UTF-8:  NOTEPAD.EXE [ZVLISTA.TXT]
// With a file "NAME.show" beside it, it also copies the file its first
// argument names to shown.txt. ZORVA_FAKE_ENV=VAR adds " VAR=value" (or
// " VAR unset") to the line; ZORVA_FAKE_EXIT=N makes N its exit code;
// with ZORVA_FAKE_HANG it then waits until something ends it (Ctrl+C).
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

bool Env(const wchar_t* name, std::wstring& value) {
  wchar_t buf[32768];
  SetLastError(ERROR_SUCCESS);
  DWORD n = GetEnvironmentVariableW(name, buf, 32768);
  if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
  value.assign(buf, n);
  return true;
}

bool Copy(const std::wstring& from, const wchar_t* to) { return CopyFileW(from.c_str(), to, FALSE) != FALSE; }

}  // namespace

int main() {
  wchar_t self[MAX_PATH];
  DWORD len = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, len);
  std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::string line = Utf8(name);
  for (int i = 1; i < argc; ++i) line += " [" + Utf8(argv[i]) + "]";
  std::wstring var, value;
  if (Env(L"ZORVA_FAKE_ENV", var)) line += Env(var.c_str(), value) ? " " + Utf8(var) + "=" + Utf8(value) : " " + Utf8(var) + " unset";
  line += "\n";
  if (argc > 1 && GetFileAttributesW((path + L".show").c_str()) != INVALID_FILE_ATTRIBUTES) Copy(argv[1], L"shown.txt");
  HANDLE out = CreateFileW(L"calls.txt", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  if (out == INVALID_HANDLE_VALUE || !WriteFile(out, line.data(), static_cast<DWORD>(line.size()), &written, nullptr))
    return 90;
  CloseHandle(out);
  std::wstring code;
  if (Env(L"ZORVA_FAKE_HANG", code)) Sleep(INFINITE);
  return Env(L"ZORVA_FAKE_EXIT", code) ? _wtoi(code.c_str()) : 0;
}

#include "support/fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/command_bar.h"
#include "platform/files.h"
#include "platform/scripted/scripted.h"
#include "store/vocab_file.h"

void ZorvaTest::SetUp() {
  char buf[4096];
  oldDir_ = getcwd(buf, sizeof buf);
  std::string tmpl = (std::filesystem::temp_directory_path() / "zorva-test-XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  ASSERT_NE(made, nullptr);
  dir_ = made;
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  scripted::Reset();
  // Program-wide state starts as the program starts.
  BarLit = false;
  for (bool& lit : LabelShownLit) lit = false;
  if (IsOpen(VocabFile)) Close(VocabFile);
}

void ZorvaTest::TearDown() {
  if (IsOpen(VocabFile)) Close(VocabFile);
  (void)!chdir(oldDir_.c_str());
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void ZorvaTest::HideChildPrograms() {
  setenv("PATH", (dir_ + "/no-programs").c_str(), 1);
  for (const char* var : {"VISUAL", "EDITOR", "BROWSER"}) unsetenv(var);
}

std::string ReadFileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFileBytes(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool PathExists(const std::string& name) {
  struct stat st;
  return lstat(name.c_str(), &st) == 0;
}

std::string RecordBytes(const std::string& line, int hits) {
  std::string r(257, '\0');
  size_t n = line.size() > 255 ? 255 : line.size();
  r[0] = static_cast<char>(n);
  r.replace(1, n, line.substr(0, n));
  r[256] = static_cast<char>(hits);
  return r;
}

void WriteVocabulary(const std::vector<RecordSpec>& records) {
  std::string bytes;
  for (const auto& r : records) bytes += RecordBytes(r.Line, r.Hits);
  WriteFileBytes("ZORVA.DAT", bytes);
}

std::vector<RecordSpec> ReadVocabulary(const std::string& name) {
  std::string bytes = ReadFileBytes(name);
  std::vector<RecordSpec> out;
  for (size_t at = 0; at + 257 <= bytes.size(); at += 257) {
    uint8_t len = static_cast<uint8_t>(bytes[at]);
    out.push_back({bytes.substr(at + 1, len), static_cast<uint8_t>(bytes[at + 256])});
  }
  return out;
}

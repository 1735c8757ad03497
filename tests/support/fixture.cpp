/*
 * Gives each test an empty working directory of its own and builds the files the program reads
 * there. SetUp enters that directory before the test body runs, and TearDown leaves it before
 * deleting it. The file helpers take names relative to the current directory, so files written
 * under such names go away with the test. Vocabulary files are built and read back as records of
 * 257 bytes, in the layout RecordBytes sets and ReadVocabulary undoes.
 */
#include "support/fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "console/command_bar.h"
#include "drill/study_log.h"
#include "platform/files.h"
#include "platform/scripted/scripted.h"
#include "store/vocab_file.h"
#include "support/os_helpers.h"

namespace fs = std::filesystem;

namespace {

// A new empty folder of its own under the system's temporary folder.
std::string MakeFreshFolder() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "zorva-test-%012llx", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFULL));
    const fs::path p = fs::temp_directory_path() / name;
    std::error_code ec;
    // create_directory returns false for a folder that already exists, so a name already taken
    // leads to another try and two tests never share a folder.
    if (fs::create_directory(p, ec)) return p.string();
  }
  return {};
}

}  // namespace

void ZorvaTest::SetUp() {
  oldDir_ = fs::current_path().string();
  dir_ = MakeFreshFolder();
  ASSERT_FALSE(dir_.empty());
  fs::current_path(dir_);
  scripted::Reset();
  // Program-wide state starts as the program starts.
  BarLit = false;
  for (bool& lit : LabelShownLit) lit = false;
  if (IsOpen(VocabFile)) Close(VocabFile);
}

void ZorvaTest::TearDown() {
  if (IsOpen(VocabFile)) Close(VocabFile);
  std::error_code ec;
  // The process steps out first, since Windows does not remove a directory that is still a current
  // one.
  fs::current_path(oldDir_, ec);
  // A read-only file would keep its folder on Windows.
  for (auto it = fs::recursive_directory_iterator(dir_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
  fs::remove_all(dir_, ec);
}

void ZorvaTest::HideChildPrograms() {
  SetEnv("PATH", dir_ + "/no-programs");
  for (const char* var : {"VISUAL", "EDITOR", "BROWSER"}) UnsetEnv(var);
}

std::string ReadFileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  // A file that cannot be opened reads as an empty string; PathExists tells the two apart.
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFileBytes(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool PathExists(const std::string& name) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(name, ec));
}

void MakeReadOnly(const std::string& name) {
  fs::permissions(name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

void WriteStudyLogHeader() { WriteFileBytes("ZVDIARIO.TXT", std::string(StudyLogHeader)); }

// Byte 0 holds the length, bytes 1 to 255 the text padded with zeros, byte 256 the hits. A line of
// 300 bytes is cut to 255; "header" gets length 6 and 249 zeros.
std::string RecordBytes(const std::string& line, int hits) {
  std::string r(257, '\0');
  size_t n = line.size() > 255 ? 255 : line.size();
  r[0] = static_cast<char>(n);
  r.replace(1, n, line.substr(0, n));
  r[256] = static_cast<char>(hits);
  return r;
}

void WriteVocabulary(const std::vector<TestRecord>& records) {
  std::string bytes;
  for (const auto& r : records) bytes += RecordBytes(r.Line, r.Hits);
  WriteFileBytes("ZORVA.DAT", bytes);
}

void ZorvaTest::PrepareDrillFolder() {
  HideChildPrograms();
  WriteFileBytes("ZVCOPIA.TXT", "");
  WriteStudyLogHeader();
}

void OpenDrillVocabulary(const std::vector<TestRecord>& entries) {
  std::vector<TestRecord> all{{"header", 0}};
  all.insert(all.end(), entries.begin(), entries.end());
  WriteVocabulary(all);
  OpenVocabulary();
}

std::vector<TestRecord> ReadVocabulary(const std::string& name) {
  std::string bytes = ReadFileBytes(name);
  std::vector<TestRecord> out;
  // Bytes after the last full record are ignored: 600 bytes give two records, at 0 and 257.
  for (size_t at = 0; at + 257 <= bytes.size(); at += 257) {
    uint8_t len = static_cast<uint8_t>(bytes[at]);
    out.push_back({bytes.substr(at + 1, len), static_cast<uint8_t>(bytes[at + 256])});
  }
  return out;
}

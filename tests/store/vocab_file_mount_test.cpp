// OpenVocabulary on a drive that refuses writes: a read-only tmpfs, or a
// read-only bind mount of the file alone. Needs root (for mount); skipped
// elsewhere.
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/scripted/scripted.h"
#include "store/vocab_file.h"
#include "support/fixture.h"

namespace {

class WriteProtectedDrive : public ZorvaTest {
 protected:
  void TearDown() override {
    // Unmounts in reverse, as a later mount may lie on an earlier one. The tests leave the working
    // directory inside the mount, where a plain unmount would fail as busy; MNT_DETACH takes it
    // away regardless.
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
    ZorvaTest::TearDown();
  }
  bool MountReadOnlyDrive(const std::string& path, const std::vector<TestRecord>& content) {
    std::filesystem::create_directory(path);
    if (mount("tmpfs", path.c_str(), "tmpfs", 0, "size=1m") != 0) return false;
    // Noted before the remount below, so that TearDown removes the drive even if that step fails.
    // The drive starts out writable because the file has to be put on it first.
    mounts_.push_back(path);
    if (!content.empty()) {
      std::string bytes;
      for (const auto& r : content) bytes += RecordBytes(r.Line, r.Hits);
      WriteFileBytes(path + "/ZORVA.DAT", bytes);
    }
    return mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  bool BindFileReadOnly(const std::string& file) {
    if (mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    mounts_.push_back(file);
    // Linux ignores MS_RDONLY on the call that makes a bind mount, so it takes this second one.
    // With MS_BIND it touches this mount alone, and the directory around the file stays writable.
    return mount(nullptr, file.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }
  void ExpectRefusal() {
    // The refusal waits; a key ends it unread.
    scripted::Mouse(mouse::ButtonPressed, 3, 3);
    scripted::Keys("q");
    bool halted = false;
    try {
      OpenVocabulary();
    } catch (const ProgramExit& e) {
      halted = true;
      EXPECT_EQ(e.Code, 0);
    }
    // Without this, an OpenVocabulary that simply returned would go unnoticed.
    EXPECT_TRUE(halted);
    EXPECT_EQ(scripted::KeysWaiting(), 1u) << "the key stays in the buffer";
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) ASSERT_EQ(crt::CellAt(c, r).Attr, 0x07) << c << "," << r;
  }
  std::vector<std::string> mounts_;
};

TEST_F(WriteProtectedDrive, NoFileOnAReadOnlyDrive) {
  if (!MountReadOnlyDrive(dir_ + "/ro", {})) GTEST_SKIP() << "cannot mount a read-only tmpfs here";
  ASSERT_EQ(chdir((dir_ + "/ro").c_str()), 0);
  ExpectRefusal();
  EXPECT_TRUE(std::filesystem::is_empty("."));
}

TEST_F(WriteProtectedDrive, ExistingFileOnAReadOnlyDrive) {
  if (!MountReadOnlyDrive(dir_ + "/ro", {{"h", 3}, {"a > b", 2}})) GTEST_SKIP() << "cannot mount";
  ASSERT_EQ(chdir((dir_ + "/ro").c_str()), 0);
  std::string before = ReadFileBytes("ZORVA.DAT");
  ExpectRefusal();
  EXPECT_EQ(ReadFileBytes("ZORVA.DAT"), before);
}

TEST_F(WriteProtectedDrive, ReadOnlyFileShowsTheNoticeOverTheTitleScreen) {
  WriteVocabulary({{"h", 3}, {"a > b", 2}});
  if (!BindFileReadOnly(dir_ + "/ZORVA.DAT")) GTEST_SKIP() << "cannot bind-mount";
  std::string before = ReadFileBytes("ZORVA.DAT");
  // No key is scripted, so the wait ends by ScriptExhausted and the screen stays as drawn for the
  // checks below.
  try {
    // Presses and moves do not end the wait; the script runs dry first.
    scripted::Mouse(mouse::PointerMoved, 3, 3);
    scripted::Mouse(mouse::ButtonPressed, 3, 3);
    OpenVocabulary();
    FAIL() << "the wait must go on after a move";
  } catch (const scripted::ScriptExhausted&) {
  }
  const ShortText notice = Cp850("La unidad está protegida contra escritura - no es posible continuar");
  // RowText takes the row first and both end columns inclusive, while Fg and Bg take the column
  // first. In code page 850 "á" is one byte, so Length() is also the width in columns.
  EXPECT_EQ(scripted::RowText(11, 8, 7 + static_cast<int>(notice.Length())), notice.Str());
  EXPECT_EQ(scripted::Fg(8, 11), 14);
  EXPECT_EQ(scripted::Bg(8, 11), 1);
  EXPECT_EQ(scripted::RowText(2, 36, 45), "Zorva 1.03");
  EXPECT_EQ(ReadFileBytes("ZORVA.DAT"), before);
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename());
  // The directory can be written here, so a temporary file left behind would show up as a second
  // name.
  EXPECT_EQ(names, std::vector<std::string>{"ZORVA.DAT"});
}

}  // namespace

#include "store/vocab_file.h"

#include <sys/stat.h>

#include "platform/scripted/scripted.h"
#include "support/fixture.h"

namespace {

class OpenVocabularyTest : public ZorvaTest {};

TEST_F(OpenVocabularyTest, NewFileHoldsHeaderAndTwentyEntries) {
  OpenVocabulary();
  EXPECT_EQ(FilePos(VocabFile), 1);
  std::string bytes = ReadFileBytes("ZORVA.DAT");
  ASSERT_EQ(bytes.size(), 5397u);
  const char* expected[] = {
      "Black > Negro", "Blue > Azul", "Brown > Marr\xA2n; Casta\xA4o; Caf\x82", "Green > Verde",
      "Grey; Gray > Gris", "Orange > Naranja", "Pink > Rosa; Rosado", "Purple > Violeta; Morado; P\xA3rpura",
      "Red > Rojo", "White > Blanco", "Yellow > Amarillo", "Colombia > Caf\x82, Flores, Mujeres Bonitas",
      "Brazo > Arm", "Cabeza > Head", "Cuello > Neck", "Mano > Hand", "Ombligo > Navel; Umbilicus",
      "Pie > Foot", "Pierna > Leg", "Rodilla > Knee"};
  auto records = ReadVocabulary();
  ASSERT_EQ(records.size(), 21u);
  EXPECT_EQ(records[0].Line, HeaderText().Str());
  EXPECT_EQ(records[0].Hits, 0);
  for (int k = 1; k <= 20; ++k) {
    EXPECT_EQ(records[k].Line, expected[k - 1]) << "record " << k;
    EXPECT_EQ(records[k].Hits, 0);
  }
}

TEST_F(OpenVocabularyTest, EmptyFileIsNotSeeded) {
  WriteFileBytes("ZORVA.DAT", "");
  OpenVocabulary();
  EXPECT_EQ(FileSize(VocabFile), 1);
  EXPECT_EQ(ReadFileBytes("ZORVA.DAT").size(), 257u);
  EXPECT_EQ(FilePos(VocabFile), 1);
}

TEST_F(OpenVocabularyTest, HeaderIsRewrittenAndEntriesLeftAlone) {
  WriteVocabulary({{"something else", 99}, {"a > b", 7}, {"c > d", 200}});
  std::string entriesBefore = ReadFileBytes("ZORVA.DAT").substr(257);
  OpenVocabulary();
  std::string after = ReadFileBytes("ZORVA.DAT");
  auto records = ReadVocabulary();
  EXPECT_EQ(records[0].Line, HeaderText().Str());
  EXPECT_EQ(records[0].Hits, 0);
  EXPECT_EQ(after.substr(257), entriesBefore);
  EXPECT_EQ(FilePos(VocabFile), 1);
}

// A copy cut short: the bytes after the last whole record are no record, and
// a loop that runs to the end never reaches them.
TEST_F(OpenVocabularyTest, TrailingFragmentIsNoRecordAndReadingItFails) {
  WriteVocabulary({{"h", 0}, {"a > b", 1}});
  WriteFileBytes("ZORVA.DAT", ReadFileBytes("ZORVA.DAT") + std::string(100, 'x'));
  OpenVocabulary();
  EXPECT_EQ(FileSize(VocabFile), 2);
  VocabRecord r;
  Read(VocabFile, &r);
  EXPECT_EQ(r.Line.Str(), "a > b");
  EXPECT_TRUE(Eof(VocabFile));
  try {
    Read(VocabFile, &r);
    FAIL() << "reading the fragment must fail";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Code, dos_error::ShortRead);
  }
}

TEST_F(OpenVocabularyTest, RefusalWhenTheFileCannotBeWritten) {
  if (geteuid() == 0) GTEST_SKIP() << "as root permission bits do not stop writes; the tmux test covers a read-only mount";
  WriteVocabulary({{"h", 0}, {"a > b", 1}});
  chmod("ZORVA.DAT", 0444);
  std::string before = ReadFileBytes("ZORVA.DAT");
  scripted::Mouse(mouse::PointerMoved, 5, 5);
  scripted::Mouse(mouse::ButtonPressed, 5, 5);
  scripted::Mouse(mouse::ButtonReleased, 5, 5);
  try {
    OpenVocabulary();
    FAIL() << "must end the program";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.Code, 0);
  }
  EXPECT_EQ(scripted::ArrivalsLeft(), 0u);
  EXPECT_EQ(ReadFileBytes("ZORVA.DAT"), before);
}

}  // namespace

// A drive that refuses writes: a read-only tmpfs, or a read-only bind mount of
// the file alone. Needs root (for mount); skipped elsewhere.
#include <sys/mount.h>

#include <filesystem>

#include "platform/crt.h"

namespace {

class WriteProtectedDrive : public ZorvaTest {
 protected:
  void TearDown() override {
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
    ZorvaTest::TearDown();
  }
  bool MountReadOnlyDrive(const std::string& path, const std::vector<RecordSpec>& content) {
    std::filesystem::create_directory(path);
    if (mount("tmpfs", path.c_str(), "tmpfs", 0, "size=1m") != 0) return false;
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
  ShortText notice = Cp850("La unidad está protegida contra escritura - no es posible continuar");
  try {
    // Presses and moves do not end the wait; the script runs dry first.
    scripted::Mouse(mouse::PointerMoved, 3, 3);
    scripted::Mouse(mouse::ButtonPressed, 3, 3);
    OpenVocabulary();
    FAIL() << "the wait must go on after a move";
  } catch (const scripted::ScriptExhausted&) {
  }
  EXPECT_EQ(scripted::RowText(11, 8, 7 + static_cast<int>(notice.Length())), notice.Str());
  EXPECT_EQ(scripted::Fg(8, 11), 14);
  EXPECT_EQ(scripted::Bg(8, 11), 1);
  EXPECT_EQ(scripted::RowText(2, 36, 45), "Zorva 1.03");
  EXPECT_EQ(ReadFileBytes("ZORVA.DAT"), before);
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"ZORVA.DAT"});
}

}  // namespace

#include "store/vocab_file.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/scripted/scripted.h"
#include "support/fixture.h"
#include "support/os_helpers.h"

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
  for (size_t k = 1; k <= 20; ++k) {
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
  // The read-only attribute refuses root as it refuses anyone.
  WriteVocabulary({{"h", 0}, {"a > b", 1}});
  MakeReadOnly("ZORVA.DAT");
  std::string before = ReadFileBytes("ZORVA.DAT");
  auto names = [] {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(".")) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> namesBefore = names();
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
  EXPECT_EQ(names(), namesBefore);
}

}  // namespace

// The whole start-up and shutdown sequence through the scripted console.
#include "frame/main.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "frame/cursor.h"
#include "platform/scripted/scripted.h"
#include "store/vocab_file.h"
#include "support/fixture.h"
#include "support/os_helpers.h"

namespace {

class MainSequence : public ZorvaTest {
 protected:
  void SetUp() override {
    ZorvaTest::SetUp();
    HideChildPrograms();
  }
};

TEST_F(MainSequence, FirstRunCreatesTheFourFilesInOrderBeforeTheFirstQuestion) {
  // Stopped at the welcome screen: the vocabulary and the readme only.
  try {
    Main();
    FAIL() << "the welcome screen should be waiting";
  } catch (const scripted::ScriptExhausted&) {
  }
  EXPECT_TRUE(PathExists("ZORVA.DAT"));
  EXPECT_TRUE(PathExists("ZVLEAME.TXT"));
  EXPECT_FALSE(PathExists("ZVCOPIA.TXT"));
  EXPECT_FALSE(PathExists("ZVNUEVO.TXT"));
  EXPECT_EQ(scripted::RowText(4, 35, 44), "Zorva 1.03");

  // Stopped by an import that cannot begin: the learned copy is there already.
  Close(VocabFile);
  for (const char* name : {"ZORVA.DAT", "ZVLEAME.TXT"}) std::remove(name);
  ASSERT_TRUE(std::filesystem::create_directory("ZVNUEVO.TMP"));
  scripted::Reset();
  scripted::Keys("x");
  EXPECT_THROW(Main(), RuntimeError);
  EXPECT_TRUE(PathExists("ZVCOPIA.TXT"));
  EXPECT_FALSE(PathExists("ZVNUEVO.TXT"));
  ASSERT_TRUE(std::filesystem::remove("ZVNUEVO.TMP"));

  // A whole first run reaches the first question with all four files.
  Close(VocabFile);
  for (const char* name : {"ZORVA.DAT", "ZVLEAME.TXT", "ZVCOPIA.TXT"}) std::remove(name);
  scripted::Reset();
  scripted::Keys("x");
  try {
    Main();
    FAIL() << "the drill should be waiting for an answer";
  } catch (const scripted::ScriptExhausted&) {
  }
  EXPECT_EQ(scripted::RowText(11, 1, 8), " Black ?");
  for (const char* name : {"ZORVA.DAT", "ZVLEAME.TXT", "ZVCOPIA.TXT", "ZVNUEVO.TXT"})
    EXPECT_TRUE(PathExists(name)) << name;
  EXPECT_EQ(ReadFileBytes("ZORVA.DAT").size(), 5397u);
}

TEST_F(MainSequence, EscRestoresTheCursorFoundAtStartAndStopsTheMouse) {
  for (uint16_t shape : {uint16_t{0x2000}, uint16_t{0x0E0F}, uint16_t{0x0607}}) {
    SCOPED_TRACE(shape);
    scripted::Reset();
    WriteFileBytes("ZVLEAME.TXT", "");
    scripted::SetStartCursorShape(shape);
    scripted::Key(27);
    Main();
    EXPECT_EQ(scripted::CursorShape(), shape);
    EXPECT_FALSE(scripted::MouseRunning());
    EXPECT_FALSE(IsOpen(VocabFile));
    // Between start and end the program used the underline cursor.
    EXPECT_EQ(scripted::CursorShapeLog().front(), NormalCursorShape);
  }
}

TEST_F(MainSequence, EscLeavesNoEditorsCopyBehind) {
  WriteFileBytes("ZVLEAME.TXT", "");
  WriteVocabulary({{"h", 0}, {"a > b", 3}});
  // An editor that returns without saving: its copy may yet be saved, so it
  // stays until the run ends.
  MakeFakeProgram("ed", "ls \"$1\" > seen.txt\n");
  SetEnv("EDITOR", dir_ + "/ed");
  scripted::Extended(59);  // F1
  scripted::Key(27);
  Main();
  UnsetEnv("EDITOR");
  EXPECT_EQ(ReadFileBytes("seen.txt"), "ZVNUEVO.TXT.utf8\n");
  EXPECT_FALSE(PathExists("ZVNUEVO.TXT.utf8"));
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), "\r\n\r\nPalabra > Traducci\xF3n#1, Traducci\xF3n#2, Traducci\xF3n#N\r\n");
}

TEST_F(MainSequence, LearnedEntriesGoAtStartUpBeforeNewOnesComeIn) {
  WriteFileBytes("ZVLEAME.TXT", "");
  WriteVocabulary({{"h", 0}, {"a > b", 3}, {"c > d", 14}});
  WriteFileBytes("ZVNUEVO.TXT", "e > f\r\n");
  scripted::Key(27);
  Main();
  auto records = ReadVocabulary();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].Line, "e > f");  // ordered ahead by its 0 hits
  EXPECT_EQ(records[2].Line, "a > b");
}

}  // namespace

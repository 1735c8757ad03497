// The whole start-up and shutdown sequence through the scripted console.
#include "frame/main.h"

#include <sys/stat.h>

#include <cstdlib>

#include "frame/cursor.h"
#include "platform/scripted/scripted.h"
#include "store/vocab_file.h"
#include "support/fixture.h"

namespace {

class MainSequence : public ZorvaTest {
 protected:
  void SetUp() override {
    ZorvaTest::SetUp();
    setenv("PATH", (dir_ + "/no-programs").c_str(), 1);
    unsetenv("VISUAL");
    unsetenv("EDITOR");
  }
  static struct timespec Modified(const char* name) {
    struct stat st {};
    stat(name, &st);
    return st.st_mtim;
  }
  static bool Before(struct timespec a, struct timespec b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec <= b.tv_nsec);
  }
};

TEST_F(MainSequence, FirstRunCreatesTheFourFilesInOrderBeforeTheFirstQuestion) {
  scripted::Keys("x");  // dismisses the welcome screen
  try {
    Main();
    FAIL() << "the drill should be waiting for an answer";
  } catch (const scripted::ScriptExhausted&) {
  }
  EXPECT_EQ(scripted::RowText(11, 1, 8), " Black ?");
  const char* order[] = {"ZORVA.DAT", "ZVLEAME.TXT", "ZVCOPIA.TXT", "ZVNUEVO.TXT"};
  for (const char* name : order) EXPECT_TRUE(PathExists(name)) << name;
  for (int k = 0; k + 1 < 4; ++k)
    EXPECT_TRUE(Before(Modified(order[k]), Modified(order[k + 1]))) << order[k] << " before " << order[k + 1];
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

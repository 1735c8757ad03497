/*
 * Checks that ResumeInput replaces a different starting cursor shape with NormalCursorShape and
 * leaves the scripted mouse running with its pointer visible.
 */
#include "frame/cursor.h"

#include "platform/scripted/scripted.h"
#include "support/fixture.h"

namespace {

class CursorAndInput : public ZorvaTest {};

TEST_F(CursorAndInput, ResumeInputSetsUnderlineAndShowsThePointer) {
  scripted::SetStartCursorShape(0x2000);
  EXPECT_EQ(GetCursorShape(), 0x2000);
  ResumeInput();
  EXPECT_EQ(scripted::CursorShape(), NormalCursorShape);
  EXPECT_TRUE(scripted::MouseRunning());
  EXPECT_TRUE(scripted::PointerVisible());
}

}  // namespace

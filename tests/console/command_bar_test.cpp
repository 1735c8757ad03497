// The clickable labels: hit test, drawing plain and lit, and the hover step.
#include "console/command_bar.h"

#include <set>
#include <vector>

#include "console/screen.h"
#include "console/settings.h"
#include "frame/cursor.h"
#include "platform/crt.h"
#include "platform/scripted/scripted.h"
#include "support/fixture.h"

namespace {

constexpr uint8_t Blue = 1, Green = 2, Cyan = 3, White = 15;

class CommandBarTest : public ZorvaTest {
 protected:
  void SetUp() override {
    ZorvaTest::SetUp();
    DrawTitleScreen();
    ResumeInput();
  }

  // A 0-based pointer position over the middle of label i.
  static MousePoint Over(int i) {
    const Hotspot& s = BarSpots[i];
    return MousePoint{static_cast<int16_t>(s.X - 1 + s.Width / 2), static_cast<int16_t>(s.Y - 1)};
  }
  static MousePoint Nowhere() { return MousePoint{40, 5}; }

  // Lit labels as the screen shows them (every cell of the label on green).
  static std::set<int> LitOnScreen() {
    std::set<int> lit;
    for (int i = 1; i <= BarLabelCount; ++i) {
      const Hotspot& s = BarSpots[i];
      int green = 0;
      for (int c = s.X; c < s.X + s.Width; ++c) green += scripted::Bg(c, s.Y) == Green;
      EXPECT_TRUE(green == 0 || green == s.Width) << "label " << i << " half lit";
      if (green == s.Width) lit.insert(i);
    }
    return lit;
  }
};

TEST_F(CommandBarTest, LabelsAndHotspotsMatchTheTitleScreen) {
  const int expectedX[] = {0, 2, 20, 30, 44, 57, 70};
  for (int i = 1; i <= 6; ++i) {
    const Hotspot& s = BarSpots[i];
    EXPECT_EQ(s.X, expectedX[i]) << "label " << i;
    EXPECT_EQ(s.Y, 20);
    EXPECT_EQ(s.Width, BarLabels[i].Length());
    EXPECT_EQ(scripted::RowText(20, s.X, s.X + s.Width - 1), BarLabels[i].Str()) << "label " << i;
  }
  const Hotspot& web = BarSpots[7];
  EXPECT_EQ(BarLabels[7].View(), settings::WebAddress);
  EXPECT_EQ(web.X, settings::CentredColumn(settings::WebAddress.size()));
  EXPECT_EQ(web.Width, settings::WebAddress.size());
  EXPECT_EQ(web.Y, 23);
  EXPECT_EQ(scripted::RowText(23, web.X, web.X + web.Width - 1), std::string(settings::WebAddress));
  EXPECT_EQ(scripted::RowText(23, web.X - 1, web.X - 1), " ");
  EXPECT_EQ(scripted::RowText(23, web.X + web.Width, web.X + web.Width), " ");
  for (int i = 1; i <= BarLabelCount; ++i) {
    const Hotspot& s = BarSpots[i];
    EXPECT_EQ(s.Cols, 1);
    EXPECT_EQ(s.Rows, 1);
    EXPECT_EQ(s.Height, 1);
    EXPECT_EQ(s.GapX, 0);
    EXPECT_EQ(s.GapY, 0);
  }
}

TEST_F(CommandBarTest, DrawCommandBarLooksExactlyLikeTheTitleScreen) {
  crt::Cell before[crt::ScreenRows][crt::ScreenCols];
  for (int r = 1; r <= crt::ScreenRows; ++r)
    for (int c = 1; c <= crt::ScreenCols; ++c) before[r - 1][c - 1] = crt::CellAt(c, r);
  BarLit = true;
  DrawCommandBar();
  EXPECT_TRUE(BarLit) << "DrawCommandBar leaves the flag alone";
  for (int r = 1; r <= crt::ScreenRows; ++r)
    for (int c = 1; c <= crt::ScreenCols; ++c) {
      EXPECT_EQ(crt::CellAt(c, r).Ch, before[r - 1][c - 1].Ch) << c << "," << r;
      EXPECT_EQ(crt::CellAt(c, r).Attr, before[r - 1][c - 1].Attr) << c << "," << r;
    }
  // Afterwards the current window is label 7's row window on blue.
  const Hotspot& web = BarSpots[7];
  auto w = crt::CurrentWindow();
  EXPECT_EQ(w.Left, web.X);
  EXPECT_EQ(w.Right, web.X + web.Width);
  EXPECT_EQ(w.Top, 23);
  EXPECT_EQ(w.Bottom, 23);
  EXPECT_EQ(crt::TextAttr() >> 4, Blue);
}

TEST_F(CommandBarTest, HitTestOverPositions) {
  struct Case {
    int col0, row0, label;
    bool hit;
    bool written;  // whether the out-parameters were written
    uint16_t cellCol, cellRow;
  };
  const int webX = BarSpots[7].X, webLast = BarSpots[7].X + BarSpots[7].Width - 1;
  const Case cases[] = {
      {1, 19, 1, true, true, 0, 0},    // screen column 2: label 1's first cell
      {16, 19, 1, true, true, 0, 0},   // its last cell, column 17
      {17, 19, 1, false, true, 1, 0},  // the blanks between labels 1 and 2
      {18, 19, 1, false, true, 1, 0},
      {17, 19, 2, false, false, 0, 0},
      {18, 19, 2, false, false, 0, 0},
      {19, 19, 2, true, true, 0, 0},
      {1, 20, 1, false, true, 0, 1},   // one row below
      {0, 19, 1, false, false, 0, 0},  // left of X
      {1, 18, 1, false, false, 0, 0},  // above Y
      {webLast - 1, 22, 7, true, true, 0, 0},
      {webLast, 22, 7, false, true, 1, 0},  // one past the last column
      {webX - 2, 22, 7, false, false, 0, 0},
      {webX, 21, 7, false, false, 0, 0},
      {-1, -1, 1, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    uint16_t col = 999, row = 999;
    bool hit = HitTest(MousePoint{static_cast<int16_t>(c.col0), static_cast<int16_t>(c.row0)}, BarSpots[c.label], col, row);
    SCOPED_TRACE(testing::Message() << "pointer " << c.col0 << "," << c.row0 << " label " << c.label);
    EXPECT_EQ(hit, c.hit);
    if (c.written) {
      EXPECT_EQ(col, c.cellCol);
      EXPECT_EQ(row, c.cellRow);
    } else {
      EXPECT_EQ(col, 999);
      EXPECT_EQ(row, 999);
    }
  }
}

TEST_F(CommandBarTest, HitTestOnAGridWithGaps) {
  // Three cells of 4 columns with one blank column after each, two rows of
  // 2 rows with one blank row after each, from screen column 10, row 5.
  const Hotspot grid{3, 2, 10, 5, 4, 2, 1, 1};
  struct Case {
    int col1, row1;
    bool hit;
    uint16_t cellCol, cellRow;
  } cases[] = {
      {10, 5, true, 0, 0},  {13, 6, true, 0, 0},  {14, 5, false, 0, 0},  // gap column
      {15, 5, true, 1, 0},  {18, 9, true, 1, 1},  {13, 7, false, 0, 0},  // gap row
      {23, 9, true, 2, 1},  {24, 9, false, 2, 1}, {25, 5, false, 3, 0},  // past the last cell
      {10, 11, false, 0, 2},
  };
  for (const auto& c : cases) {
    uint16_t col = 999, row = 999;
    bool hit = HitTest(MousePoint{static_cast<int16_t>(c.col1 - 1), static_cast<int16_t>(c.row1 - 1)}, grid, col, row);
    SCOPED_TRACE(testing::Message() << "screen " << c.col1 << "," << c.row1);
    EXPECT_EQ(hit, c.hit);
    EXPECT_EQ(col, c.cellCol);
    EXPECT_EQ(row, c.cellRow);
  }
}

TEST_F(CommandBarTest, DrawBarLabelLitAndPlainColoursWithCursorAndPointerHidden) {
  struct Case {
    int index;
    bool lit;
    uint8_t fg, bg;
  } cases[] = {{1, true, White, Green}, {1, false, White, Blue}, {4, true, White, Green},
               {7, true, White, Green}, {7, false, Cyan, Blue}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "label " << c.index << (c.lit ? " lit" : " plain"));
    const Hotspot& s = BarSpots[c.index];
    const uint64_t shownBefore = scripted::WritesWhilePointerShown();
    const size_t shapesBefore = scripted::CursorShapeLog().size();
    DrawBarLabel(s, static_cast<uint8_t>(c.index), c.lit);
    EXPECT_EQ(scripted::RowText(s.Y, s.X, s.X + s.Width - 1), BarLabels[c.index].Str());
    for (int col = s.X; col < s.X + s.Width; ++col) {
      EXPECT_EQ(scripted::Fg(col, s.Y), c.fg) << "column " << col;
      EXPECT_EQ(scripted::Bg(col, s.Y), c.bg) << "column " << col;
    }
    // The spare column of the label's window is not cleared.
    EXPECT_EQ(scripted::Bg(s.X + s.Width, s.Y), Blue);
    EXPECT_EQ(scripted::WritesWhilePointerShown(), shownBefore);
    EXPECT_TRUE(scripted::PointerVisible());
    const auto& log = scripted::CursorShapeLog();
    ASSERT_EQ(log.size(), shapesBefore + 2);
    EXPECT_EQ(log[shapesBefore], HiddenCursorShape);
    EXPECT_EQ(log[shapesBefore + 1], NormalCursorShape);
    EXPECT_EQ(crt::TextAttr() & 0x0F, NormalTextColor);
  }
}

TEST_F(CommandBarTest, HoverLeavesOnlyTheLabelUnderThePointerLit) {
  for (int i = 1; i <= BarLabelCount; ++i) {
    SCOPED_TRACE(testing::Message() << "pointer over label " << i);
    for (int j = 1; j <= BarLabelCount; ++j) DrawBarLabel(BarSpots[j], static_cast<uint8_t>(j), true);
    BarLit = false;
    HoverStep(Over(i));
    EXPECT_TRUE(BarLit);
    EXPECT_EQ(LitOnScreen(), (std::set<int>{i}));
  }
}

TEST_F(CommandBarTest, PointerJumpingBetweenLabelsLeavesOneLit) {
  // A terminal reports only the cell where the pointer lands: from Esc
  // straight to F1 and on to the web label, and from label 1 to label 5,
  // which are no neighbours.
  const std::vector<std::vector<int>> walks = {{6, 2, 7}, {1, 5}, {7, 3, 6, 7}, {4, 1, 7, 5}};
  for (const auto& walk : walks) {
    SCOPED_TRACE(testing::Message() << "walk from label " << walk.front());
    HoverStep(Nowhere());
    for (int label : walk) {
      HoverStep(Over(label));
      EXPECT_EQ(LitOnScreen(), (std::set<int>{label})) << "over label " << label;
      EXPECT_EQ(scripted::Fg(BarSpots[label].X, BarSpots[label].Y), White);
    }
  }
  // The web label put out is cyan again.
  HoverStep(Over(7));
  HoverStep(Over(1));
  EXPECT_EQ(scripted::Fg(BarSpots[7].X, 23), Cyan);
  EXPECT_EQ(scripted::Bg(BarSpots[7].X, 23), Blue);
}

TEST_F(CommandBarTest, PointerLeavingTheLabelsRedrawsTheBarOnce) {
  HoverStep(Over(1));
  HoverStep(Over(5));
  // Leaving the labels redraws the whole bar plain, once.
  const uint64_t before = crt::WriteCount();
  HoverStep(Nowhere());
  size_t all = 0;
  for (int i = 1; i <= BarLabelCount; ++i) all += BarLabels[i].Length();
  EXPECT_EQ(crt::WriteCount() - before, all);
  EXPECT_FALSE(BarLit);
  EXPECT_TRUE(LitOnScreen().empty());
  EXPECT_EQ(scripted::Fg(BarSpots[7].X, 23), Cyan);

  // And nothing more while the pointer stays off the labels.
  const uint64_t after = crt::WriteCount();
  const size_t shapes = scripted::CursorShapeLog().size();
  HoverStep(Nowhere());
  HoverStep(MousePoint{17, 19});  // the blanks between labels 1 and 2
  EXPECT_EQ(crt::WriteCount(), after);
  EXPECT_EQ(scripted::CursorShapeLog().size(), shapes);
}

TEST_F(CommandBarTest, MovingWithinALabelRedrawsItLitEachTime) {
  HoverStep(Over(2));
  const uint64_t before = crt::WriteCount();
  HoverStep(MousePoint{static_cast<int16_t>(BarSpots[2].X - 1), 19});
  // Neighbours 1 and 3 plain, then label 2 lit.
  EXPECT_EQ(crt::WriteCount() - before, BarLabels[1].Length() + BarLabels[3].Length() + BarLabels[2].Length());
  EXPECT_EQ(LitOnScreen(), (std::set<int>{2}));
}

TEST_F(CommandBarTest, NothingDrawnOffTheLabelsWhileNothingIsLit) {
  const uint64_t before = crt::WriteCount();
  HoverStep(Nowhere());
  HoverStep(MousePoint{0, 0});
  HoverStep(MousePoint{79, 24});
  EXPECT_EQ(crt::WriteCount(), before);
  EXPECT_FALSE(BarLit);
}

}  // namespace

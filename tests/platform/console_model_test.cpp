// The console model the screen operations rely on: windows, wrap, scroll.
#include "console/screen.h"
#include "platform/crt.h"
#include "platform/scripted/scripted.h"
#include "support/fixture.h"

namespace {

class ConsoleModel : public ZorvaTest {};

TEST_F(ConsoleModel, RefusedRectanglesKeepThePreviousWindow) {
  // Each rectangle breaks one rule of the 80 by 25 screen: left past right, top past bottom,
  // column 0, column 81, row 26 and row 0.
  struct Case {
    int l, t, r, b;
  } refused[] = {{5, 3, 4, 3}, {1, 6, 80, 5}, {0, 1, 10, 1}, {1, 1, 81, 1}, {1, 1, 80, 26}, {1, 0, 80, 1}};
  for (const auto& c : refused) {
    // A valid window is set anew for each case, so one wrongly accepted rectangle cannot spoil the
    // cases after it.
    crt::Window(10, 5, 20, 8);
    crt::Window(c.l, c.t, c.r, c.b);
    auto w = crt::CurrentWindow();
    EXPECT_EQ(w.Left, 10);
    EXPECT_EQ(w.Top, 5);
    EXPECT_EQ(w.Right, 20);
    EXPECT_EQ(w.Bottom, 8);
  }
}

TEST_F(ConsoleModel, SetWindowWithLeftPastRightStillChangesBackground) {
  ClearWindow(1, 1, 80, 25, 1);
  SetWindow(30, 5, 10, 5, 4);  // refused rectangle
  // The window is unchanged but background 4 was taken, so clearing paints the whole screen with
  // it.
  crt::ClrScr();
  // The previous window (whole screen) is cleared on red.
  EXPECT_EQ(scripted::Bg(1, 1), 4);
  EXPECT_EQ(scripted::Bg(80, 25), 4);
}

TEST_F(ConsoleModel, WritingWrapsAtTheRightColumnAndScrollsAtTheBottom) {
  ClearWindow(10, 5, 14, 6, 1);  // 5 columns, 2 rows
  crt::TextColor(15);
  // The e lands in column 14 and wraps, and the j fills the last cell, so the scroll moves fghij
  // from row 6 up to row 5.
  crt::Write("abcdefghij");  // fills both rows, then the cursor scrolls the window
  EXPECT_EQ(scripted::RowText(5, 10, 14), "fghij");
  EXPECT_EQ(scripted::RowText(6, 10, 14), "     ");
  EXPECT_EQ(crt::WhereX(), 1);
  EXPECT_EQ(crt::WhereY(), 2);
  // Nothing outside the window moved.
  EXPECT_EQ(scripted::RowText(4, 9, 15), "       ");
  EXPECT_EQ(scripted::Bg(9, 5), 0);
}

TEST_F(ConsoleModel, WritingTheLastColumnOfAOneRowWindowBlanksIt) {
  ClearWindow(1, 11, 10, 11, 1);
  // The tenth digit wraps past the only row, and the scroll that follows pushes the whole text
  // out.
  crt::Write("0123456789");
  EXPECT_EQ(scripted::RowText(11, 1, 10), "          ");
}

TEST_F(ConsoleModel, LineEndOnBottomRowScrollsInCurrentAttribute) {
  ClearWindow(1, 1, 10, 4, 1);
  WriteLineAt(1, 4, "text", 12);
  // The text was written in row 4, and its line end scrolled it up to row 3.
  EXPECT_EQ(scripted::RowText(3, 1, 4), "text");
  EXPECT_EQ(scripted::Fg(1, 3), 12);
  EXPECT_EQ(scripted::RowText(4, 1, 10), "          ");
  EXPECT_EQ(scripted::Bg(1, 4), 1);
  EXPECT_EQ(crt::WhereY(), 4);
  EXPECT_EQ(crt::WhereX(), 1);
}

TEST_F(ConsoleModel, CursorMovesOutsideTheWindowAreIgnored) {
  SetWindow(10, 10, 20, 12, 1);
  crt::GotoXY(3, 2);
  // The window is 11 columns by 3 rows, so column 12 and row 4 are the first positions past its
  // edges.
  for (auto [c, r] : {std::pair{0, 1}, {1, 0}, {12, 1}, {1, 4}, {-1, -1}}) {
    crt::GotoXY(c, r);
    EXPECT_EQ(crt::WhereX(), 3);
    EXPECT_EQ(crt::WhereY(), 2);
  }
  // ...and the text goes where the cursor stands, in the requested colour.
  WriteAt(50, 50, "x", 14);
  // Window position 3,2 is screen cell 12,11, because the window starts at 10,10 and both count
  // from 1.
  EXPECT_EQ(crt::CellAt(12, 11).Ch, 'x');
  EXPECT_EQ(scripted::Fg(12, 11), 14);
}

TEST_F(ConsoleModel, EveryWriteLeavesTheRestingColour) {
  ClearWindow(1, 1, 80, 25, 1);
  WriteAt(1, 1, "a", 14);
  EXPECT_EQ(crt::TextAttr() & 0x0F, NormalTextColor);
  WriteLineAt(1, 2, "b", 3);
  // WriteLineAt used colour 3 just before, so blanks in NormalTextColor show that the resting
  // colour was put back.
  ClearWindow(1, 5, 10, 5, 2);
  EXPECT_EQ(scripted::Fg(1, 5), NormalTextColor);
  EXPECT_EQ(scripted::Bg(1, 5), 2);
}

TEST_F(ConsoleModel, EmptyTextOnlyMovesTheCursor) {
  ClearWindow(1, 1, 80, 25, 1);
  uint64_t before = crt::WriteCount();
  WriteAt(7, 3, "", 14);
  // The cursor still moves, but an unchanged count shows that nothing was written.
  EXPECT_EQ(crt::WriteCount(), before);
  EXPECT_EQ(crt::WhereX(), 7);
  EXPECT_EQ(crt::WhereY(), 3);
}

TEST_F(ConsoleModel, StatusRowShowsMessageFromItsColumn) {
  DrawTitleScreen();
  // 67 characters from column 8 end at column 74, which leaves six blank columns on the right.
  ShortText msg(std::string(67, 'm'));
  ShowStatus(8, msg);
  EXPECT_EQ(scripted::RowText(11, 8, 74), std::string(67, 'm'));
  EXPECT_EQ(scripted::RowText(11, 1, 7), std::string(7, ' '));
  EXPECT_EQ(scripted::RowText(11, 75, 80), std::string(6, ' '));
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(scripted::Bg(c, 11), 1);
  EXPECT_EQ(scripted::Fg(8, 11), 14);
  auto w = crt::CurrentWindow();
  EXPECT_EQ(w.Top, 11);
  EXPECT_EQ(w.Bottom, 11);
}

TEST_F(ConsoleModel, TitleScreenTextsAndColours) {
  DrawTitleScreen();
  struct Expect {
    int col, row;
    ShortText text;
    uint8_t fg;
  } expect[] = {
      {36, 2, "Zorva 1.03", 11},
      {33, 3, Cp850("Versión Gratuita"), 3},
      {2, 20, "ENTRAR=Siguiente  F1=Nuevo  F2=Reiniciar  F4=Imprimir  F9=Eliminar  ESC=Salida", 15},
      {25, 22, Cp850("Hecho con cariño para estudiantes"), 11},
      {33, 23, "zorva.example.org", 3},
      {33, 24, "zorva@example.org", 3},
  };
  for (const auto& e : expect) {
    // The end column is inclusive: ten characters from column 36 are read from 36 to 45.
    EXPECT_EQ(scripted::RowText(e.row, e.col, e.col + static_cast<int>(e.text.Length()) - 1), e.text.Str())
        << "row " << e.row;
    EXPECT_EQ(scripted::Fg(e.col, e.row), e.fg) << "row " << e.row;
  }
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(scripted::Bg(c, r), 1) << c << "," << r;
  EXPECT_EQ(scripted::RowText(1), std::string(80, ' '));
}

}  // namespace

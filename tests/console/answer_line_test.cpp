// The answer line editor through the scripted console: keys and mouse events
// are queued as arrivals, and the text, the cursor and the screen are checked.
#include "console/answer_line.h"

#include "console/command_bar.h"
#include "console/screen.h"
#include "frame/cursor.h"
#include "platform/crt.h"
#include "platform/keys.h"
#include "platform/scripted/scripted.h"
#include "support/fixture.h"

namespace {

constexpr uint8_t Blue = 1, Green = 2, Cyan = 3;
constexpr char Enter = '\r', Backspace = '\b', Esc = '\x1b';

// Each test queues its arrivals first, then calls Answer or Read, which runs the editor until
// something ends the prompt. The result is judged by the returned text, the cells of row 12, the
// cursor and the arrivals left unread. A script therefore has to contain an Enter, a command key
// or a release over a label.
class AnswerLineTest : public ZorvaTest {
 protected:
  // The title screen has to be there before the editor runs, since the mouse tests look at the
  // colours of its labels.
  void SetUp() override {
    ZorvaTest::SetUp();
    DrawTitleScreen();
    ResumeInput();
  }

  // The answer line of the drill: columns 2 to 80 of row 12.
  ShortText Answer(uint8_t width = 78, uint8_t background = Blue) {
    // The old content shows that mode 1 starts from an empty text: if it survived, the comparisons
    // in the tests would fail.
    ShortText text = "left over";
    Read(text, width, background, 1);
    return text;
  }
  void Read(ShortText& text, uint8_t width, uint8_t background, uint8_t mode) {
    // A script that runs out becomes an ordinary failure, so the checks after the call still run
    // and show how far the editor got.
    try {
      ReadAnswerLine(2, 12, text, width, background, mode);
    } catch (const scripted::ScriptExhausted&) {
      ADD_FAILURE() << "the editor was still waiting when the script ran out";
    }
  }
  // The editing position, read from the cursor of the answer line.
  static int EditPos() {
    // Positions count from 1 at column 2: after "Brown" the cursor is in column 7, which gives 6.
    EXPECT_EQ(crt::CursorRow(), 12);
    return crt::CursorCol() - 2 + 1;
  }
  // Line(6) reads columns 2 to 7, so a test can ask for one cell more than the text and see that
  // it is blank.
  static std::string Line(int length) { return scripted::RowText(12, 2, 2 + length - 1); }

  // A 0-based position over the middle of label i.
  static std::pair<int, int> Over(int i) {
    // Hotspots count from 1 and the pointer from 0. Label 1 starts at column 2 of row 20 and is 16
    // wide, which gives {9, 19}.
    const Hotspot& s = BarSpots[i];
    return {s.X - 1 + s.Width / 2, s.Y - 1};
  }
  static void Release(std::pair<int, int> at) { scripted::Mouse(mouse::ButtonReleased, at.first, at.second); }
};

TEST_F(AnswerLineTest, TypedTextEndsWithEnterAndShowsInLightCyan) {
  scripted::Keys("Brown");
  scripted::Key(Enter);
  scripted::Key('z');  // must not be read
  ShortText t = Answer();
  EXPECT_EQ(t.Str(), "Brown");
  EXPECT_FALSE(IsCommandCode(t));
  // The z is still queued, so the editor stopped at Enter and leaves later input to the next
  // reader.
  EXPECT_EQ(scripted::ArrivalsLeft(), 1u);
  EXPECT_EQ(Line(6), "Brown ");
  for (int c = 2; c <= 6; ++c) {
    EXPECT_EQ(scripted::Fg(c, 12), NormalTextColor);
    EXPECT_EQ(scripted::Bg(c, 12), Blue);
  }
  EXPECT_EQ(EditPos(), 6);
  EXPECT_TRUE(scripted::PointerVisible());
}

TEST_F(AnswerLineTest, EnterOnAnEmptyLineGivesTheEmptyText) {
  scripted::Key(Enter);
  ShortText t = Answer();
  EXPECT_TRUE(t.Empty());
  EXPECT_FALSE(IsCommandCode(t));
}

TEST_F(AnswerLineTest, ModeOneClearsTheLineAndModeTwoContinues) {
  // Something left on the line from before.
  SetWindow(1, 12, 80, 12, Blue);
  WriteAt(2, 1, "abc", NormalTextColor);
  WriteAt(40, 1, "#", 14);

  // Mode 2 takes the text as it comes and expects it to be on the screen already, which is why the
  // test draws "abc" itself.
  ShortText t = "abc";
  scripted::Key('d');
  scripted::Key(Enter);
  Read(t, 78, Blue, 2);
  EXPECT_EQ(t.Str(), "abcd");
  EXPECT_EQ(Line(4), "abcd");
  EXPECT_EQ(EditPos(), 5);
  EXPECT_EQ(scripted::RowText(12, 40, 40), "#") << "mode 2 does not clear";

  scripted::Key(Enter);
  t = Answer(78, Cyan);
  EXPECT_TRUE(t.Empty());
  // 79 cells for a width of 78: clearing includes the spare cell where the cursor stands behind a
  // full line.
  EXPECT_EQ(scripted::RowText(12, 2, 80), std::string(79, ' '));
  EXPECT_EQ(scripted::Bg(2, 12), Cyan);
  EXPECT_EQ(scripted::Bg(80, 12), Cyan);
  EXPECT_EQ(scripted::Bg(1, 12), Blue) << "column 1 is outside the line";
}

TEST_F(AnswerLineTest, ModeTwoStartsBehindTheText) {
  SetWindow(1, 12, 80, 12, Blue);
  WriteAt(2, 1, "abc", NormalTextColor);
  ShortText t = "abc";
  scripted::Key(Enter);
  Read(t, 78, Blue, 2);
  EXPECT_EQ(t.Str(), "abc");
  EXPECT_EQ(EditPos(), 4);
}

TEST_F(AnswerLineTest, WidthZeroAcceptsNothing) {
  // The prompt is placed on a row that already holds a message. With no room for text, neither the
  // clearing of mode 1 nor the editing keys may touch that row or move the cursor.
  ShowStatus(22, Cp850("Por favor ingrese un nuevo vocabulario"));
  const std::string status = scripted::RowText(11);
  scripted::Keys("ab");
  scripted::Extended(keys::ScanHome);
  scripted::Extended(keys::ScanEnd);
  scripted::Extended(keys::ScanLeft);
  scripted::Extended(keys::ScanRight);
  scripted::Key(Backspace);
  scripted::Extended(keys::ScanDelete);
  scripted::Key(Enter);
  ShortText t = "x";
  // Called directly, because Read is fixed to column 2 of row 12.
  try {
    ReadAnswerLine(60, 11, t, 0, Blue, 1);
  } catch (const scripted::ScriptExhausted&) {
    FAIL() << "Enter did not end the prompt";
  }
  EXPECT_TRUE(t.Empty());
  EXPECT_EQ(scripted::RowText(11), status);
  EXPECT_EQ(crt::CursorCol(), 60);
  EXPECT_EQ(crt::CursorRow(), 11);

  // Command keys need no room in the line, so they work at width 0 too.
  scripted::Extended(keys::ScanF1);
  ReadAnswerLine(60, 11, t, 0, Blue, 1);
  EXPECT_EQ(t, CommandCode(CmdNew));
}

TEST_F(AnswerLineTest, InsertInTheMiddle) {
  // After "abd" the position is 4; Left makes it 3, and the c goes in there, pushing the d along
  // and leaving the position at 4.
  scripted::Keys("abd");
  scripted::Extended(keys::ScanLeft);
  scripted::Key('c');
  scripted::Key(Enter);
  ShortText t = Answer();
  EXPECT_EQ(t.Str(), "abcd");
  EXPECT_EQ(Line(5), "abcd ");
  EXPECT_EQ(EditPos(), 4);
}

TEST_F(AnswerLineTest, InsertAtTheStartAfterHome) {
  // Home gives position 1 and the a moves it to 2. Two Rights reach 4, behind the c, and the third
  // has no effect, so the d lands at the end.
  scripted::Keys("bc");
  scripted::Extended(keys::ScanHome);
  scripted::Key('a');
  scripted::Extended(keys::ScanRight);
  scripted::Extended(keys::ScanRight);
  scripted::Extended(keys::ScanRight);  // behind the last character: no further
  scripted::Key('d');
  scripted::Key(Enter);
  ShortText t = Answer();
  EXPECT_EQ(t.Str(), "abcd");
  EXPECT_EQ(Line(5), "abcd ");
  EXPECT_EQ(EditPos(), 5);
}

TEST_F(AnswerLineTest, BackspaceAndDeleteRedrawTheTail) {
  struct Case {
    const char* name;
    int lefts;        // Left presses after typing abcd
    bool backspace;   // else Delete
    const char* text;
    // Typing abcd leaves position 5. Two Lefts give 3, where Backspace removes the b and steps to
    // 2; three Lefts give 2, where Delete removes the same b and stays.
    int editPos;
  } cases[] = {
      {"Backspace at 3", 2, true, "acd", 2},
      {"Delete at 2", 3, false, "acd", 2},
      {"Backspace at the end", 0, true, "abc", 4},
      {"Delete at the end", 0, false, "abcd", 5},
      {"Backspace at 1", 4, true, "abcd", 1},
      {"Delete at 1", 4, false, "bcd", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scripted::Keys("abcd");
    for (int i = 0; i < c.lefts; ++i) scripted::Extended(keys::ScanLeft);
    if (c.backspace)
      scripted::Key(Backspace);
    else
      scripted::Extended(keys::ScanDelete);
    scripted::Key(Enter);
    ShortText t = Answer();
    EXPECT_EQ(t.Str(), c.text);
    // The freed cell at the end is blank again.
    EXPECT_EQ(Line(5), std::string(c.text) + std::string(5 - std::string(c.text).size(), ' '));
    EXPECT_EQ(EditPos(), c.editPos);
    for (int col = 2; col <= 6; ++col) EXPECT_EQ(scripted::Bg(col, 12), Blue);
  }
}

TEST_F(AnswerLineTest, AFullLineDropsFurtherCharacters) {
  // Eight characters for a width of 5: "y m" is dropped. The X shows that a full line also refuses
  // an insertion at its start, instead of pushing the last character out; the position stays at 1.
  scripted::Keys("ni\xA4o y m");
  scripted::Extended(keys::ScanHome);
  scripted::Key('X');
  scripted::Key(Enter);
  ShortText t = Answer(5);
  EXPECT_EQ(t.Str(), "ni\xA4o ");
  EXPECT_EQ(scripted::RowText(12, 2, 7), "ni\xA4o  ");
  EXPECT_EQ(EditPos(), 1);
  // The spare cell behind a full line stays blank on the line's background.
  EXPECT_EQ(scripted::Bg(7, 12), Blue);
  EXPECT_EQ(scripted::RowText(12, 8, 20), std::string(13, ' '));
}

TEST_F(AnswerLineTest, FullWidthLineOfTheDrill) {
  // The 78 characters fill columns 2 to 79. The cursor then rests in column 80, the last of the
  // screen, without wrapping to the next row.
  const std::string full(78, 'w');
  scripted::Keys(full + "xyz");
  scripted::Key(Enter);
  ShortText t = Answer();
  EXPECT_EQ(t.Str(), full);
  EXPECT_EQ(scripted::RowText(12, 2, 79), full);
  EXPECT_EQ(scripted::RowText(12, 80, 80), " ");
  EXPECT_EQ(crt::CursorCol(), 80);
  EXPECT_EQ(crt::CursorRow(), 12);
}

TEST_F(AnswerLineTest, CommandKeysReplaceTheTextButLeaveTheScreen) {
  struct Case {
    uint8_t scan;  // 0: the plain key below
    char key;
    uint8_t code;
  } cases[] = {{keys::ScanF1, 0, CmdNew},    {keys::ScanF2, 0, CmdImport}, {keys::ScanF4, 0, CmdPrint},
               {keys::ScanF9, 0, CmdDelete}, {0, Esc, CmdQuit}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    scripted::Keys("abc");
    if (c.scan)
      scripted::Extended(c.scan);
    else
      scripted::Key(static_cast<uint8_t>(c.key));
    scripted::Key('z');
    ShortText t = Answer();
    EXPECT_EQ(t, CommandCode(c.code));
    EXPECT_TRUE(IsCommandCode(t));
    EXPECT_EQ(Line(4), "abc ");
    EXPECT_EQ(scripted::ArrivalsLeft(), 1u);
    // The unread z would otherwise be typed into the next case, and the abc of this one would
    // still be on the line.
    scripted::Reset();
    DrawTitleScreen();
    ResumeInput();
  }
}

// The control characters have the values 1, 2, 4 and 9, which the last test lists among the
// command codes. Accepted as text, one of them could make an answer pass for a command.
TEST_F(AnswerLineTest, RefusedAndIgnoredKeys) {
  // Ctrl+A, Ctrl+B, Ctrl+D, Tab and unlisted extended keys change nothing.
  scripted::Keys("a\x01\x02\x04\tb");
  for (uint8_t scan : {keys::ScanF3, keys::ScanF10, keys::ScanUp, keys::ScanInsert, uint8_t{115}})
    scripted::Extended(scan);
  scripted::Key('c');
  scripted::Key(Enter);
  ShortText t = Answer();
  EXPECT_EQ(t.Str(), "abc");
  EXPECT_EQ(Line(4), "abc ");
  EXPECT_EQ(EditPos(), 4);
}

TEST_F(AnswerLineTest, ReleaseOverALabelGivesItsCommand) {
  // Indexed by label number. The first two entries are fillers: there is no label 0, and label 1
  // acts like Enter and has its own test.
  const uint8_t codes[] = {0, 0, CmdNew, CmdImport, CmdPrint, CmdDelete, CmdQuit, CmdWeb};
  for (int label = 2; label <= 7; ++label) {
    SCOPED_TRACE(testing::Message() << "label " << label);
    scripted::Keys("abc");
    Release(Over(label));
    scripted::Key('z');
    ShortText t = Answer();
    EXPECT_EQ(t, CommandCode(codes[label]));
    EXPECT_EQ(scripted::ArrivalsLeft(), 1u);
    scripted::Reset();
    DrawTitleScreen();
    ResumeInput();
  }
}

TEST_F(AnswerLineTest, ReleaseOverLabel1IsLikeEnter) {
  scripted::Keys("abc");
  Release({1, 19});  // column 2, row 20: its first cell
  scripted::Key('z');
  ShortText t = Answer();
  EXPECT_EQ(t.Str(), "abc");
  EXPECT_EQ(scripted::ArrivalsLeft(), 1u);
  // The editor's window is restored after the mouse event.
  auto w = crt::CurrentWindow();
  EXPECT_EQ(w.Left, 2);
  EXPECT_EQ(w.Right, 80);
  EXPECT_EQ(w.Top, 12);
  EXPECT_EQ(w.Bottom, 12);
}

TEST_F(AnswerLineTest, ReleaseOffTheLabelsAndPressesDoNothing) {
  // The c typed after the mouse events shows that none of them ended the prompt or changed the
  // text.
  scripted::Keys("ab");
  Release({17, 19});  // the blanks between labels 1 and 2
  Release({18, 19});
  Release({BarSpots[7].X - 1 + BarSpots[7].Width, 22});  // one past label 7
  // Pressed on a label, released elsewhere.
  scripted::Mouse(mouse::ButtonPressed, Over(6).first, Over(6).second);
  Release({40, 5});
  scripted::Mouse(mouse::ButtonHeld, Over(2).first, Over(2).second);
  scripted::Key('c');
  scripted::Key(Enter);
  ShortText t = Answer();
  EXPECT_EQ(t.Str(), "abc");
  EXPECT_EQ(Line(4), "abc ");
}

TEST_F(AnswerLineTest, PressElsewhereAndReleaseOverALabel) {
  // The place of the press does not matter; the release alone chooses the command.
  scripted::Mouse(mouse::ButtonPressed, 40, 5);
  Release(Over(6));
  ShortText t = Answer();
  EXPECT_EQ(t, CommandCode(CmdQuit));
}

TEST_F(AnswerLineTest, AMouseEventIsDroppedWhenAKeyWaitsInTheSameStep) {
  // The release over "ESC=Salida" arrives with the key and is lost.
  const auto esc = Over(6);
  scripted::Together("x", {mouse::Event{mouse::ButtonReleased, static_cast<int16_t>(esc.first),
                                        static_cast<int16_t>(esc.second)}});
  scripted::Key(Enter);
  ShortText t = Answer();
  EXPECT_EQ(t.Str(), "x");
  // Nothing waits any more, so the release was discarded and not merely postponed past Enter.
  EXPECT_EQ(scripted::MouseEventsWaiting(), 0u);
}

TEST_F(AnswerLineTest, OnlyTheEventFetchedWithTheKeyIsDropped) {
  // Two events wait with one key: the first (a move over label 2) goes with
  // the key; the second (a release over label 3) is handled next.
  const auto two = Over(2), three = Over(3);
  scripted::Together("x", {mouse::Event{mouse::PointerMoved, static_cast<int16_t>(two.first), static_cast<int16_t>(two.second)},
                           mouse::Event{mouse::ButtonReleased, static_cast<int16_t>(three.first),
                                        static_cast<int16_t>(three.second)}});
  // No Enter is queued: the release over label 3 has to end the prompt.
  ShortText t = Answer();
  EXPECT_EQ(t, CommandCode(CmdImport));
  EXPECT_EQ(Line(2), "x ");
  EXPECT_EQ(scripted::Bg(BarSpots[2].X, 20), Blue) << "the move was dropped";
  EXPECT_FALSE(BarLit);
}

TEST_F(AnswerLineTest, HoverLightsALabelAndTypingGoesOnInTheLine) {
  // Keys and moves alternate so that each letter follows a drawing of the bar, which uses its own
  // window and colours. The cyan background tells the line from the blue bar: a letter echoed with
  // the bar's colours would show.
  scripted::Key('a');
  scripted::Mouse(mouse::PointerMoved, Over(2).first, Over(2).second);
  scripted::Key('b');
  scripted::Mouse(mouse::PointerMoved, 40, 5);
  scripted::Mouse(mouse::PointerMoved, Over(7).first, Over(7).second);
  scripted::Key('c');
  scripted::Key(Enter);
  const uint64_t shownBefore = scripted::WritesWhilePointerShown();
  ShortText t = Answer(78, Cyan);
  EXPECT_EQ(t.Str(), "abc");
  EXPECT_EQ(Line(4), "abc ");
  for (int c = 2; c <= 5; ++c) EXPECT_EQ(scripted::Bg(c, 12), Cyan) << "column " << c;
  EXPECT_EQ(EditPos(), 4);
  // Label 2 was put out when the pointer left; label 7 is still lit.
  EXPECT_EQ(scripted::Bg(BarSpots[2].X, 20), Blue);
  EXPECT_EQ(scripted::Bg(BarSpots[7].X, 23), Green);
  EXPECT_TRUE(BarLit);
  // The line's colours are current again although label 7 was drawn between the b and the c.
  EXPECT_EQ(crt::TextAttr(), (Cyan << 4) | NormalTextColor);
  // Every echo and every label was drawn with the pointer hidden.
  EXPECT_EQ(scripted::WritesWhilePointerShown(), shownBefore);
  EXPECT_TRUE(scripted::PointerVisible());
}

TEST_F(AnswerLineTest, LitLabelCarriesOverToTheNextCall) {
  scripted::Mouse(mouse::PointerMoved, Over(4).first, Over(4).second);
  scripted::Key(Enter);
  // Returning leaves the label lit and BarLit set. The next call relies on that flag to know that
  // the bar needs redrawing once the pointer is off the labels.
  Answer();
  EXPECT_TRUE(BarLit);
  scripted::Mouse(mouse::PointerMoved, 40, 5);
  scripted::Key(Enter);
  Answer();
  EXPECT_FALSE(BarLit);
  EXPECT_EQ(scripted::Bg(BarSpots[4].X, 20), Blue);
}

TEST_F(AnswerLineTest, IsCommandCodeOnlyForTheSixCodes) {
  for (int c = 0; c < 256; ++c) {
    // 0 is a code as well, so a command is not the same as an empty text, which is checked below.
    const bool command = c == 0 || c == 1 || c == 2 || c == 4 || c == 9 || c == 27;
    EXPECT_EQ(IsCommandCode(CommandCode(static_cast<uint8_t>(c))), command) << c;
  }
  EXPECT_FALSE(IsCommandCode(ShortText()));
  // The explicit length makes two characters of it: a text that merely begins with a code is not a
  // command.
  EXPECT_FALSE(IsCommandCode(ShortText(std::string_view("\x01\x01", 2))));
}

}  // namespace

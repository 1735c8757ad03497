#include "console/answer_line.h"

#include "console/command_bar.h"
#include "console/screen.h"
#include "platform/crt.h"
#include "platform/keys.h"
#include "platform/mouse.h"

namespace {

constexpr uint8_t KeyBackspace = 8, KeyEnter = 13, KeyEsc = 27;

// What a release over each label gives; label 1 is Enter and has none.
constexpr uint8_t LabelCommands[BarLabelCount + 1] = {0, 0, CmdNew, CmdImport, CmdPrint, CmdDelete, CmdQuit, CmdWeb};

struct Editor {
  uint8_t Left, Row, Width, Background;
  ShortText& Text;
  int EditPos;  // 1-based; window column of the cursor and insert index
  bool Ended = false;

  // Echoes Text from EditPos to its end, plus `extra`, at EditPos.
  void WriteTail(std::string_view extra = {}) {
    ShortText tail = Text.Sub(static_cast<size_t>(EditPos - 1));
    tail.Append(extra);
    WriteAt(static_cast<uint8_t>(EditPos), 1, tail, NormalTextColor);
  }

  void Insert(uint8_t ch) {
    if (Text.Length() >= Width) return;
    Text.Insert(static_cast<size_t>(EditPos - 1), ch);
    if (static_cast<size_t>(EditPos) == Text.Length()) {
      WriteAt(static_cast<uint8_t>(EditPos), 1, ShortText(std::string_view(reinterpret_cast<const char*>(&ch), 1)),
              NormalTextColor);
    } else {
      WriteTail();
    }
    ++EditPos;
  }

  void RemoveAtEditPos() {
    Text.Erase(static_cast<size_t>(EditPos - 1));
    WriteTail(" ");  // the blank clears the cell freed at the end
  }

  void HandleExtended(uint8_t scan) {
    const int len = static_cast<int>(Text.Length());
    switch (scan) {
      case keys::ScanHome: EditPos = 1; break;
      case keys::ScanEnd: EditPos = len + 1; break;
      case keys::ScanLeft:
        if (EditPos > 1) --EditPos;
        break;
      case keys::ScanRight:
        if (EditPos <= len) ++EditPos;
        break;
      case keys::ScanDelete:
        if (EditPos <= len) RemoveAtEditPos();
        break;
      case keys::ScanF1: Text = CommandCode(CmdNew); break;
      case keys::ScanF2: Text = CommandCode(CmdImport); break;
      case keys::ScanF4: Text = CommandCode(CmdPrint); break;
      case keys::ScanF9: Text = CommandCode(CmdDelete); break;
      default: break;
    }
  }

  void HandleKey() {
    const uint8_t key = crt::ReadKey();
    switch (key) {
      case 0: HandleExtended(crt::ReadKey()); break;
      case KeyBackspace:
        if (EditPos > 1) {
          --EditPos;
          RemoveAtEditPos();
        }
        break;
      case KeyEsc: Text = CommandCode(CmdQuit); break;
      case KeyEnter: Ended = true; break;
      // Ctrl+A, Ctrl+B, Ctrl+D and Tab would make typed text look like a command.
      case 1:
      case 2:
      case 4:
      case 9: break;
      default: Insert(key); break;
    }
  }

  void HandleRelease(MousePoint where) {
    uint16_t cellCol = 0, cellRow = 0;
    for (uint8_t i = 1; i <= BarLabelCount; ++i) {
      if (!HitTest(where, BarSpots[i], cellCol, cellRow)) continue;
      if (i == 1)
        Ended = true;
      else
        Text = CommandCode(LabelCommands[i]);
      return;
    }
  }

  void HandleMouse(const mouse::Event& e) {
    const MousePoint where{e.Col, e.Row};
    switch (e.Kind & 0x0F) {
      case mouse::ButtonReleased: HandleRelease(where); break;
      case mouse::PointerMoved: HoverStep(where); break;
      default: break;
    }
  }

  void RestoreWindow() { SetWindow(Left, Row, static_cast<uint8_t>(Left + Width), Row, Background); }

  // One polling step: one mouse event fetched, the cursor placed, then a
  // waiting key wins over the fetched event, which is dropped.
  void Step() {
    // The screen is painted while waiting, so the cursor goes to its place first.
    crt::GotoXY(EditPos, 1);
    crt::WaitForInput();
    const mouse::Event e = mouse::Next();
    crt::GotoXY(EditPos, 1);
    if (crt::KeyPressed()) {
      mouse::Hide();
      HandleKey();
      mouse::Show();
    } else if ((e.Kind & 0x0F) != mouse::NoEvent) {
      HandleMouse(e);
      RestoreWindow();  // drawing a label moved the window
    }
  }
};

}  // namespace

bool IsCommandCode(const ShortText& Text) {
  if (Text.Length() != 1) return false;
  switch (Text[0]) {
    case CmdNew:
    case CmdImport:
    case CmdPrint:
    case CmdDelete:
    case CmdQuit:
    case CmdWeb: return true;
    default: return false;
  }
}

void ReadAnswerLine(uint8_t Column, uint8_t Row, ShortText& Text, uint8_t Width, uint8_t Background, uint8_t Mode) {
  Editor ed{Column, Row, Width, Background, Text, 1};
  mouse::Hide();
  if (Mode == 1) {
    ClearWindow(Column, Row, static_cast<uint8_t>(Column + Width), Row, Background);
    Text = ShortText();
    ed.EditPos = 1;
  } else {
    ed.RestoreWindow();
    ed.EditPos = static_cast<int>(Text.Length()) + 1;
  }
  mouse::Show();
  do {
    ed.Step();
  } while (!ed.Ended && !IsCommandCode(Text));
}

#include "platform/win/console_codes.h"

#include <algorithm>

#include "platform/cp850.h"
#include "platform/keys.h"

namespace wincon {
namespace {

// The BIOS codes of an extended key: plain, with Shift, with Ctrl, with Alt
// (0 where the BIOS has none and the plain code stands).
struct ExtendedKey {
  uint16_t VirtualKey;
  uint8_t Plain, Shifted, Ctrl, Alt;
};

constexpr ExtendedKey ExtendedKeys[] = {
    {vk::Home, keys::ScanHome, 0, 119, 151},         {vk::Up, keys::ScanUp, 0, 141, 152},
    {vk::Prior, keys::ScanPageUp, 0, 132, 153},      {vk::Left, keys::ScanLeft, 0, 115, 155},
    {vk::Right, keys::ScanRight, 0, 116, 157},       {vk::End, keys::ScanEnd, 0, 117, 159},
    {vk::Down, keys::ScanDown, 0, 145, 160},         {vk::Next, keys::ScanPageDown, 0, 118, 161},
    {vk::Insert, keys::ScanInsert, 0, 146, 162},     {vk::Delete, keys::ScanDelete, 0, 147, 163},
    {vk::F11, 133, 135, 137, 139},                   {vk::F12, 134, 136, 138, 140},
};

bool AltHeld(uint32_t control) { return (control & (ctl::LeftAlt | ctl::RightAlt)) != 0; }
bool CtrlHeld(uint32_t control) { return (control & (ctl::LeftCtrl | ctl::RightCtrl)) != 0; }
bool ShiftHeld(uint32_t control) { return (control & ctl::Shift) != 0; }

// The scan code of an extended key, or 0 when the key gives none.
uint8_t ExtendedCode(uint16_t virtualKey, uint32_t control) {
  const bool alt = AltHeld(control), ctrl = CtrlHeld(control), shift = ShiftHeld(control);
  if (virtualKey >= vk::F1 && virtualKey <= vk::F10) {
    const int n = virtualKey - vk::F1;
    if (alt) return static_cast<uint8_t>(104 + n);
    if (ctrl) return static_cast<uint8_t>(94 + n);
    if (shift) return static_cast<uint8_t>(84 + n);
    return static_cast<uint8_t>(keys::ScanF1 + n);
  }
  for (const auto& key : ExtendedKeys) {
    if (key.VirtualKey != virtualKey) continue;
    if (alt) return key.Alt;
    if (ctrl) return key.Ctrl;
    if (shift && key.Shifted != 0) return key.Shifted;
    return key.Plain;
  }
  if (virtualKey == vk::Tab && shift && !alt && !ctrl) return 15;  // back-tab
  return 0;
}

// The DOS code of a typed character, or nothing.
std::string FromCharacter(char16_t ch) {
  if (ch == '\r' || ch == '\n') return std::string(1, '\r');
  if (ch == 127 || ch == 8) return std::string(1, '\b');
  // Halves of a pair stand for characters beyond code page 850's reach.
  if (ch >= 0xD800 && ch <= 0xDFFF) return {};
  if (ch < 32) return std::string(1, static_cast<char>(ch));
  auto b = UnicodeToCp850(static_cast<char32_t>(ch));
  if (!b || *b < 32 || *b == 127) return {};
  return std::string(1, static_cast<char>(*b));
}

std::string Repeated(const std::string& codes, uint16_t repeat) {
  std::string out;
  for (int i = 0; i < std::max<int>(1, repeat); ++i) out += codes;
  return out;
}

}  // namespace

std::string FromKeyRecord(const KeyRecord& k) {
  if (!k.Down) {
    // Alt and a number on the keypad: the character comes with Alt's release.
    if (k.VirtualKey == vk::Menu && k.Char != 0) return FromCharacter(k.Char);
    return {};
  }
  if (k.VirtualKey == vk::Back) return Repeated(std::string(1, '\b'), k.Repeat);
  if (k.VirtualKey == vk::Return) return Repeated(std::string(1, '\r'), k.Repeat);
  // Some consoles (wine's) give Esc no character.
  if (k.VirtualKey == vk::Escape) return Repeated(std::string(1, '\x1b'), k.Repeat);
  if (uint8_t scan = ExtendedCode(k.VirtualKey, k.Control); scan != 0)
    return Repeated(std::string{'\0', static_cast<char>(scan)}, k.Repeat);
  if (k.Char == 0) return {};
  // Alt with a key is no character in DOS; Ctrl with Alt is AltGr, which types one.
  if (AltHeld(k.Control) && !CtrlHeld(k.Control)) return {};
  return Repeated(FromCharacter(k.Char), k.Repeat);
}

std::vector<mouse::Event> FromMouseRecord(const MouseRecord& m, int originX, int originY, MouseTracker& t) {
  std::vector<mouse::Event> out;
  out.reserve(3);  // also keeps GCC 12 from a false -Wstringop-overflow
  if (m.Flags & (mouse_flag::Wheeled | mouse_flag::HWheeled)) return out;
  const int col = std::clamp(m.X - originX, 0, crt::ScreenCols - 1);
  const int row = std::clamp(m.Y - originY, 0, crt::ScreenRows - 1);
  auto ev = [&](uint8_t kind) {
    out.push_back(mouse::Event{kind, static_cast<int16_t>(col), static_cast<int16_t>(row)});
  };
  if (col != t.Col || row != t.Row) {
    t.Col = col;
    t.Row = row;
    ev(mouse::PointerMoved);
  }
  const uint32_t buttons = m.Buttons & mouse_flag::AnyButton;
  if (buttons & ~t.Buttons) ev(mouse::ButtonPressed);
  if (t.Buttons & ~buttons) ev(mouse::ButtonReleased);
  t.Buttons = buttons;
  return out;
}

ConsoleCell ToConsoleCell(const crt::Cell& cell) {
  const char16_t ch = static_cast<char16_t>(Cp850DisplayChar(cell.Ch));
  // Bit 7 would be the console's bright background, not the DOS blink bit.
  uint16_t attr = cell.Attr & 0x7F;
  // Wine's terminal console selects light grey by resetting every attribute,
  // background included, so a light grey blank on a colour would show on the
  // terminal's own background there. A blank looks the same in any foreground.
  if (ch == u' ' && (attr & 0x0F) == 7 && (attr & 0x70) != 0) attr = static_cast<uint16_t>(attr | 0x08);
  return ConsoleCell{ch, attr};
}

CursorInfo CursorFromShape(uint16_t shape) {
  const int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
  if ((shape >> 8) & 0x20) return CursorInfo{25, false};
  // A start below the end wraps round the cell on a PC: the whole cell.
  if (start > end) return CursorInfo{100, true};
  const int lines = std::min(end, 7) - std::min(start, 7) + 1;
  return CursorInfo{static_cast<uint32_t>(std::clamp(lines * 100 / 8, 1, 100)), true};
}

uint16_t ShapeFromCursor(const CursorInfo& info) {
  if (!info.Visible) return 0x2000;
  const int lines = std::clamp((static_cast<int>(info.Size) * 8 + 50) / 100, 1, 8);
  return static_cast<uint16_t>(((8 - lines) << 8) | 7);
}

}  // namespace wincon

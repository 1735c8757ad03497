/*
 * Runs the program from a script instead of a terminal: tests queue arrivals, and the console,
 * mouse, cursor and clock services below are served from shared variables in this file. Input
 * moves in two steps, from the script to the key and mouse queues, then from those to the program.
 * Only a wait makes the first step, in crt::ReadKey or crt::WaitForInput; polling sees just what
 * has been delivered. Reset puts the shared state back, so a test that calls it first inherits
 * nothing from the one before.
 */
#include "platform/scripted/scripted.h"

#include <deque>

#include "platform/bios_cursor.h"
#include "platform/crt.h"

namespace scripted {
namespace {

struct Arrival {
  std::string Keys;
  std::vector<mouse::Event> Events;
};

std::deque<Arrival> script;
std::deque<uint8_t> keyBuffer;
std::deque<mouse::Event> mouseQueue;
int pointerLevel = -1;  // visible at 0, as the DOS driver counts
bool running = false;
uint64_t shownSince = 0, shownWrites = 0;
uint16_t startShape = 0x0607, shape = 0x0607;
std::vector<uint16_t> shapeLog;
clock_service::Date today{2004, 1, 5, 1};
clock_service::LocalTime timeOfDay{2004, 1, 5, 10, 15, 2, 60};
int suspensions = 0;

// Moves exactly one arrival, keys and mouse events together, into the queues. With an empty script
// it throws before touching them.
void Deliver() {
  if (script.empty()) throw ScriptExhausted{};
  Arrival a = std::move(script.front());
  script.pop_front();
  for (char c : a.Keys) keyBuffer.push_back(static_cast<uint8_t>(c));
  for (auto& e : a.Events) mouseQueue.push_back(e);
}

// Counts writes per visible stretch: shown at write count 5 and hidden at 12 adds 7. Changes that
// stay on one side of 0, such as -1 to -2, leave the count alone.
void SetPointerLevel(int level) {
  bool was = pointerLevel >= 0, now = level >= 0;
  if (was && !now) shownWrites += crt::WriteCount() - shownSince;
  if (!was && now) shownSince = crt::WriteCount();
  pointerLevel = level;
}

}  // namespace

void Reset() {
  script.clear();
  keyBuffer.clear();
  mouseQueue.clear();
  crt::ResetConsole();
  pointerLevel = -1;
  running = false;
  shownSince = shownWrites = 0;
  startShape = shape = 0x0607;
  shapeLog.clear();
  today = {2004, 1, 5, 1};
  timeOfDay = {2004, 1, 5, 10, 15, 2, 60};
  suspensions = 0;
}

void Keys(std::string_view bytes) { script.push_back({std::string(bytes), {}}); }
void Key(uint8_t code) { Keys(std::string(1, static_cast<char>(code))); }
// The braced list carries its length, so the leading zero byte is kept.
void Extended(uint8_t scanCode) { Keys(std::string{'\0', static_cast<char>(scanCode)}); }
void Mouse(uint8_t kind, int col0, int row0) {
  script.push_back({"", {mouse::Event{kind, static_cast<int16_t>(col0), static_cast<int16_t>(row0)}}});
}
void Together(std::string_view keys, std::vector<mouse::Event> events) {
  script.push_back({std::string(keys), std::move(events)});
}

size_t ArrivalsLeft() { return script.size(); }
size_t KeysWaiting() { return keyBuffer.size(); }
size_t MouseEventsWaiting() { return mouseQueue.size(); }

bool PointerVisible() { return pointerLevel >= 0; }
uint64_t WritesWhilePointerShown() {
  // Adds the stretch still open, which SetPointerLevel books only on hiding.
  return shownWrites + (pointerLevel >= 0 ? crt::WriteCount() - shownSince : 0);
}
bool MouseRunning() { return running; }

void SetStartCursorShape(uint16_t s) { startShape = shape = s; }
uint16_t CursorShape() { return shape; }
const std::vector<uint16_t>& CursorShapeLog() { return shapeLog; }

void SetToday(clock_service::Date date) { today = date; }
void SetNow(clock_service::LocalTime time) { timeOfDay = time; }
int ChildSuspensions() { return suspensions; }

std::string RowText(int row, int fromCol, int toCol) {
  std::string s;
  for (int c = fromCol; c <= toCol; ++c) s += static_cast<char>(crt::CellAt(c, row).Ch);
  return s;
}
uint8_t Fg(int col, int row) { return crt::CellAt(col, row).Attr & 0x0F; }
// Bit 7 is masked off: attribute 0x9E gives background 1 and, in Fg, foreground 14.
uint8_t Bg(int col, int row) { return (crt::CellAt(col, row).Attr >> 4) & 0x07; }

}  // namespace scripted

// --- The back-end services ------------------------------------------------------

namespace crt {

bool KeyPressed() { return !scripted::keyBuffer.empty(); }

// Loops because an arrival may hold mouse events only; these stay queued for mouse::Next while the
// next arrival is fetched.
uint8_t ReadKey() {
  while (scripted::keyBuffer.empty()) scripted::Deliver();
  uint8_t k = scripted::keyBuffer.front();
  scripted::keyBuffer.pop_front();
  return k;
}

void WaitForInput() {
  if (!scripted::keyBuffer.empty() || !scripted::mouseQueue.empty()) return;
  scripted::Deliver();
}

void Present() {}
void Init() { ResetConsole(); }
void Shutdown() {}
void SuspendForChild() { ++scripted::suspensions; }
void ResumeAfterChild() {}
int ChildTerminal() { return -1; }

}  // namespace crt

namespace mouse {

void Start() {
  scripted::running = true;
  Show();
}
void Stop() {
  Hide();
  scripted::running = false;
}
void Show() {
  // The level never rises above 0, but hides add up: after two from 0 it takes two calls to show
  // the pointer again.
  if (scripted::pointerLevel < 0) scripted::SetPointerLevel(scripted::pointerLevel + 1);
}
void Hide() { scripted::SetPointerLevel(scripted::pointerLevel - 1); }

Event Next() {
  // An empty queue gives a default Event and leaves the script untouched.
  if (scripted::mouseQueue.empty()) return Event{};
  Event e = scripted::mouseQueue.front();
  scripted::mouseQueue.pop_front();
  return e;
}

}  // namespace mouse

namespace bios {

uint16_t ReadCursorShape() { return scripted::shape; }
void SetCursorShape(uint16_t s) {
  scripted::shape = s;
  scripted::shapeLog.push_back(s);
}

}  // namespace bios

namespace clock_service {

Date Today() { return scripted::today; }
LocalTime Now() { return scripted::timeOfDay; }

}  // namespace clock_service

// The scripted back end: input comes from a script of arrivals queued by a
// test, and the cell buffer is there to inspect. Linked into the tests in
// place of the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/mouse.h"

namespace scripted {

// Thrown when the program waits for input and the script has none left, so
// that a test never hangs.
struct ScriptExhausted {};

// Back to a fresh state: empty script, fresh console, pointer hidden, cursor
// shape 0x0607, a fixed date (Monday 5 January 2004).
void Reset();

// Each call queues one arrival. The program sees an arrival when it waits
// for input with nothing pending, so arrivals come one after another.
void Keys(std::string_view bytes);       // raw DOS key codes
void Key(uint8_t code);
void Extended(uint8_t scanCode);         // 0, then the scan code
void Mouse(uint8_t kind, int col0, int row0);
// Keys and mouse events that are waiting at the same moment.
void Together(std::string_view keys, std::vector<mouse::Event> events);

size_t ArrivalsLeft();
size_t KeysWaiting();
size_t MouseEventsWaiting();

// Pointer state: visible, and how many cell writes happened while it was.
bool PointerVisible();
uint64_t WritesWhilePointerShown();
bool MouseRunning();

void SetStartCursorShape(uint16_t shape);
uint16_t CursorShape();
// Every shape set, in order.
const std::vector<uint16_t>& CursorShapeLog();

void SetToday(clock_service::Date date);
// The time of day the log's lines are stamped with.
void SetNow(clock_service::LocalTime time);

// Children started through the console hand-over, counted.
int ChildSuspensions();

// Screen inspection, 1-based screen coordinates; text as code page 850 bytes.
std::string RowText(int row, int fromCol = 1, int toCol = 80);
uint8_t Fg(int col, int row);
uint8_t Bg(int col, int row);

}  // namespace scripted

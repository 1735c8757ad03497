// Mouse event manager: a queue of button and motion events in 0-based cells.
// Everything does nothing where there is no mouse.
#pragma once

#include <cstdint>

namespace mouse {

constexpr uint8_t NoEvent = 0;
constexpr uint8_t ButtonPressed = 1;
constexpr uint8_t ButtonReleased = 2;
constexpr uint8_t PointerMoved = 4;  // to another cell
constexpr uint8_t ButtonHeld = 8;

struct Event {
  uint8_t Kind = NoEvent;
  int16_t Col = 0;  // 0-based screen cell
  int16_t Row = 0;
};

void Start();
void Stop();
void Show();
void Hide();
// The oldest waiting event, or one of kind NoEvent.
Event Next();

}  // namespace mouse

// The text cursor's shape and the resumption of keyboard and mouse input.
#pragma once

#include <cstdint>

constexpr uint16_t NormalCursorShape = 0x0607;  // underline
constexpr uint16_t HiddenCursorShape = 0x2000;

extern uint16_t SavedCursorShape;

uint16_t GetCursorShape();
void SetCursorShape(uint16_t Shape);
// Underline cursor, mouse events on, pointer shown.
void ResumeInput();

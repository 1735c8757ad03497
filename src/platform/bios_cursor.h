// The cursor shape word of the PC video BIOS: high byte the first scan line
// (bit 5 set: cursor off), low byte the last. The terminal back end maps it
// onto the terminal's cursor visibility and style.
#pragma once

#include <cstdint>

namespace bios {

uint16_t ReadCursorShape();
void SetCursorShape(uint16_t shape);

}  // namespace bios

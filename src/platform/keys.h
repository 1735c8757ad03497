// The DOS keyboard's extended keys as the program reads them: 0, then the
// key's PC scan code.
#pragma once

#include <cstdint>

namespace keys {

constexpr uint8_t ScanF1 = 59, ScanF2 = 60, ScanF3 = 61, ScanF4 = 62, ScanF5 = 63, ScanF6 = 64,
                  ScanF7 = 65, ScanF8 = 66, ScanF9 = 67, ScanF10 = 68, ScanHome = 71, ScanUp = 72,
                  ScanPageUp = 73, ScanLeft = 75, ScanRight = 77, ScanEnd = 79, ScanDown = 80,
                  ScanPageDown = 81, ScanInsert = 82, ScanDelete = 83, ScanF11 = 133, ScanF12 = 134,
                  ScanShiftTab = 15;
// A key the terminal sends that has no code of its own here (Alt or Ctrl with
// a key, Shift with an F-key, a character code page 850 lacks): it ends a wait
// for any key and does nothing else.
constexpr uint8_t ScanOther = 0xFF;

}  // namespace keys

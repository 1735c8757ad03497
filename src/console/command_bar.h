// The seven clickable labels at the foot of the screen.
#pragma once

#include <cstdint>

#include "text/short_text.h"

struct Hotspot {
  uint8_t Cols, Rows, X, Y, Width, Height, GapX, GapY;
};
static_assert(sizeof(Hotspot) == 8);

constexpr int BarLabelCount = 7;
// Indexed 1..7; element 0 is unused.
extern Hotspot BarSpots[BarLabelCount + 1];
extern ShortText BarLabels[BarLabelCount + 1];
extern bool BarLit;
// Which labels are drawn lit on the screen now, indexed 1..7: kept by
// DrawBarLabel, so that lighting a label can put out every other one.
extern bool LabelShownLit[BarLabelCount + 1];

struct MousePoint {
  int16_t Col, Row;  // 0-based
};

bool HitTest(MousePoint Where, Hotspot Spot, uint16_t& CellCol, uint16_t& CellRow);
void DrawBarLabel(Hotspot Spot, uint8_t Index, bool Lit);
void DrawCommandBar();
// Lights the label under the pointer, and puts out every other lit label.
void HoverStep(MousePoint Where);

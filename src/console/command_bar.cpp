#include "console/command_bar.h"

#include "console/screen.h"
#include "console/settings.h"
#include "frame/cursor.h"
#include "platform/mouse.h"

namespace {

constexpr uint8_t WebLabelLength = static_cast<uint8_t>(settings::WebAddress.size());
static_assert(settings::WebAddress.size() <= 78, "the web label must fit on its row with one spare column");

constexpr Hotspot Spot(uint8_t x, uint8_t y, uint8_t width) { return Hotspot{1, 1, x, y, width, 1, 0, 0}; }

}  // namespace

// Row 20 follows the key help line of the title screen; label 7 sits where
// the title screen centres the web address.
Hotspot BarSpots[BarLabelCount + 1] = {
    {},
    Spot(2, 20, 16),
    Spot(20, 20, 8),
    Spot(30, 20, 12),
    Spot(44, 20, 11),
    Spot(57, 20, 11),
    Spot(70, 20, 10),
    Spot(static_cast<uint8_t>(settings::CentredColumn(WebLabelLength)), 23, WebLabelLength),
};

ShortText BarLabels[BarLabelCount + 1] = {
    ShortText(),          ShortText("ENTRAR=Siguiente"), ShortText("F1=Nuevo"),
    ShortText("F2=Reiniciar"), ShortText("F4=Imprimir"),  ShortText("F9=Eliminar"),
    ShortText("ESC=Salida"),   ShortText(settings::WebAddress),
};

bool BarLit = false;
bool LabelShownLit[BarLabelCount + 1] = {};

bool HitTest(MousePoint Where, Hotspot Spot, uint16_t& CellCol, uint16_t& CellRow) {
  const int pitchX = Spot.Width + Spot.GapX;
  const int pitchY = Spot.Height + Spot.GapY;
  const int column = Where.Col + 1;
  const int line = Where.Row + 1;
  if (column < Spot.X || line < Spot.Y) return false;
  if (pitchX < 1 || pitchY < 1) return false;  // a grid without cells holds nothing
  CellCol = static_cast<uint16_t>((column - Spot.X) / pitchX);
  CellRow = static_cast<uint16_t>((line - Spot.Y) / pitchY);
  if (CellCol >= Spot.Cols || CellRow >= Spot.Rows) return false;
  return (column - Spot.X) % pitchX < Spot.Width && (line - Spot.Y) % pitchY < Spot.Height;
}

void DrawBarLabel(Hotspot Spot, uint8_t Index, bool Lit) {
  if (Index > BarLabelCount) return;  // no such label
  SetCursorShape(HiddenCursorShape);
  mouse::Hide();
  SetWindow(Spot.X, Spot.Y, static_cast<uint8_t>(Spot.X + Spot.Width), Spot.Y, Lit ? 2 : 1);
  uint8_t colour = (Index == 7 && !Lit) ? 3 : 15;
  WriteAt(1, 1, BarLabels[Index], colour);
  LabelShownLit[Index] = Lit;
  mouse::Show();
  SetCursorShape(NormalCursorShape);
}

void DrawCommandBar() {
  for (uint8_t i = 1; i <= BarLabelCount; ++i) DrawBarLabel(BarSpots[i], i, false);
}

void HoverStep(MousePoint Where) {
  // The labels of row 20 that lighting a label puts out: its nearest
  // neighbours on that row, the two nearest for the labels at the ends.
  static constexpr uint8_t Neighbours[BarLabelCount + 1][2] = {
      {0, 0}, {2, 3}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {4, 5}, {0, 0},
  };
  uint16_t cellCol = 0, cellRow = 0;
  for (uint8_t i = 1; i <= BarLabelCount; ++i) {
    if (!HitTest(Where, BarSpots[i], cellCol, cellRow)) continue;
    for (uint8_t n : Neighbours[i])
      if (n != 0) DrawBarLabel(BarSpots[n], n, false);
    // A pointer that jumps (a terminal reports only the cell where it lands)
    // may have left a lit label that is no neighbour: one label is lit at a time.
    for (uint8_t j = 1; j <= BarLabelCount; ++j)
      if (j != i && LabelShownLit[j]) DrawBarLabel(BarSpots[j], j, false);
    BarLit = true;
    DrawBarLabel(BarSpots[i], i, true);
    return;
  }
  if (BarLit) {
    BarLit = false;
    DrawCommandBar();
  }
}

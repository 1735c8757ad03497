/*
 * Passes cursor shapes to the BIOS layer and holds the shape that Main saves first and restores
 * last.
 */
#include "frame/cursor.h"

#include "platform/bios_cursor.h"
#include "platform/mouse.h"

uint16_t SavedCursorShape = NormalCursorShape;

uint16_t GetCursorShape() { return bios::ReadCursorShape(); }

void SetCursorShape(uint16_t Shape) { bios::SetCursorShape(Shape); }

void ResumeInput() {
  SetCursorShape(NormalCursorShape);
  mouse::Start();
  mouse::Show();
}

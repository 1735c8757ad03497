/*
 * Paints text and windows through crt and waits for input. Both write functions share one helper
 * that puts NormalTextColor back afterwards. Columns and rows count from the corner of the window
 * last set, so a caller sets its window before it writes.
 */
#include "console/screen.h"

#include "console/settings.h"
#include "frame/version.h"
#include "platform/crt.h"
#include "platform/mouse.h"

namespace {

void WriteText(uint8_t column, uint8_t row, const ShortText& text, uint8_t color, bool lineEnd) {
  crt::TextColor(color);
  crt::GotoXY(column, row);
  crt::Write(text.View());
  if (lineEnd) crt::WriteLn();
  crt::TextColor(NormalTextColor);
}

}  // namespace

void WriteAt(uint8_t Column, uint8_t Row, const ShortText& Text, uint8_t Color) {
  WriteText(Column, Row, Text, Color, false);
}

void WriteLineAt(uint8_t Column, uint8_t Row, const ShortText& Text, uint8_t Color) {
  WriteText(Column, Row, Text, Color, true);
}

void SetWindow(uint8_t Left, uint8_t Top, uint8_t Right, uint8_t Bottom, uint8_t Background) {
  crt::Window(Left, Top, Right, Bottom);
  crt::TextBackground(Background);
}

void ClearWindow(uint8_t Left, uint8_t Top, uint8_t Right, uint8_t Bottom, uint8_t Background) {
  SetWindow(Left, Top, Right, Bottom, Background);
  crt::ClrScr();
}

void ShowStatus(uint8_t Column, const ShortText& Message) {
  mouse::Hide();
  ClearWindow(1, 11, 80, 11, 1);
  // Row 1 here is screen row 11, the single row of the window just cleared.
  WriteAt(Column, 1, Message, 14);
  mouse::Show();
  // A status is meant to be seen at once, also before long work ("Cargando...").
  crt::Present();
}

ShortText TitleName() { return ShortText(ProgramTitle); }
ShortText TitleEdition() { return Cp850("Versión Gratuita"); }
// The spacing must agree with BarSpots: 78 characters centre at column 41 - 39 = 2, which puts
// "F1" at column 20.
ShortText KeyHelpLine() {
  return "ENTRAR=Siguiente  F1=Nuevo  F2=Reiniciar  F4=Imprimir  F9=Eliminar  ESC=Salida";
}
ShortText CreditLineText() { return Cp850(settings::CreditLine); }
ShortText WebAddressText() { return ShortText(settings::WebAddress); }
ShortText ContactText() { return ShortText(settings::ContactAddress); }

void WaitForKeyOrRelease(bool ConsumeKey) {
  for (;;) {
    crt::WaitForInput();
    mouse::Event e = mouse::Next();
    if (crt::KeyPressed()) {
      // A first code of 0 announces a second one; leaving that in the buffer would make it look
      // like a new key.
      if (ConsumeKey && crt::ReadKey() == 0 && crt::KeyPressed()) crt::ReadKey();
      return;
    }
    if ((e.Kind & 0x0F) == mouse::ButtonReleased) return;
  }
}

void DrawTitleScreen() {
  ClearWindow(1, 1, 80, 25, 1);
  // Lengths are taken after the code page 850 conversion, where "ñ" is one byte, so they equal
  // screen columns.
  auto centred = [](const ShortText& t) { return static_cast<uint8_t>(settings::CentredColumn(t.Length())); };
  ShortText name = TitleName(), edition = TitleEdition(), keys = KeyHelpLine(), credit = CreditLineText(),
            web = WebAddressText(), contact = ContactText();
  WriteAt(centred(name), 2, name, 11);
  WriteAt(centred(edition), 3, edition, 3);
  WriteAt(centred(keys), 20, keys, 15);
  WriteAt(centred(credit), 22, credit, 11);
  WriteAt(centred(web), 23, web, 3);
  WriteAt(centred(contact), 24, contact, 3);
}

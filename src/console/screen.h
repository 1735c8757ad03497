// Screen primitives: every write names its colour and leaves the resting
// colour behind; windows are set together with their background.
#pragma once

#include <cstdint>

#include "text/short_text.h"

constexpr uint8_t NormalTextColor = 11;  // light cyan

void WriteAt(uint8_t Column, uint8_t Row, const ShortText& Text, uint8_t Color);
void WriteLineAt(uint8_t Column, uint8_t Row, const ShortText& Text, uint8_t Color);
void SetWindow(uint8_t Left, uint8_t Top, uint8_t Right, uint8_t Bottom, uint8_t Background);
void ClearWindow(uint8_t Left, uint8_t Top, uint8_t Right, uint8_t Bottom, uint8_t Background);
void ShowStatus(uint8_t Column, const ShortText& Message);
void DrawTitleScreen();

// Waits for a key or a mouse-button release; presses and moves go on
// waiting. The key is left in the keyboard buffer unless `ConsumeKey`, which
// reads it (both codes of a function or cursor key).
void WaitForKeyOrRelease(bool ConsumeKey);

// The texts of the title screen, in code page 850.
ShortText TitleName();
ShortText TitleEdition();
ShortText KeyHelpLine();
ShortText CreditLineText();
ShortText WebAddressText();
ShortText ContactText();

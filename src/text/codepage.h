#pragma once

#include <cstdint>
#include <optional>

#include "text/short_text.h"

// Windows-1252 to code page 850 and back, byte by byte. A character that both
// code pages have becomes itself; AnsiToOem turns the other signs of
// 0x80..0x9F into a look-alike where one is plain (typographic quotes,
// dashes) and into "?" otherwise; OemToAnsi turns what Windows-1252 lacks
// (box drawing, blocks) into "?". Codes below 128 pass unchanged.
ShortText AnsiToOem(ShortText Text);
ShortText OemToAnsi(ShortText Text);

// The code page 850 byte of one character by the same rule as AnsiToOem:
// itself where code page 850 has it, else its look-alike, else "?".
uint8_t OemOf(char32_t ch);

// The character a Windows-1252 byte stands for; the five codes it leaves
// undefined stand for the control characters of the same number, so that
// they survive a round trip through UTF-8.
char32_t Windows1252ToUnicode(uint8_t byte);
// Back again; none for a character that Windows-1252 lacks.
std::optional<uint8_t> UnicodeToWindows1252(char32_t ch);

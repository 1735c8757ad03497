// Code page 850 and Unicode: the one table the screen, the keyboard and the
// text literals share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The character each byte stands for on a DOS screen: the DOS glyphs for
// 1..31 and 127, U+0000 for 0, the soft hyphen for 0xF0.
extern const char32_t Cp850ToUnicode[256];

// What the terminal is sent for a cell: never a control character, so byte 0
// is a blank and the soft hyphen (drawn as nothing by many terminals) a '-'.
char32_t Cp850DisplayChar(uint8_t byte);

// The byte of a typed or written character. Where a DOS glyph of the control
// range (1..31) shares its character with a printable byte (pilcrow, section
// sign), the printable byte wins.
std::optional<uint8_t> UnicodeToCp850(char32_t ch);

// UTF-8 helpers. Decoding stops at malformed input by yielding U+FFFD for the
// offending byte and going on after it.
void AppendUtf8(std::string& out, char32_t ch);
char32_t NextUtf8(std::string_view s, size_t& pos);

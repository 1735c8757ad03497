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

// UTF-8 helpers: the program's one decoder, strict. Overlong forms,
// surrogates and values past U+10FFFF are malformed: each such sequence
// yields U+FFFD for as many bytes as began a well-formed one, so that nothing
// after it is lost and no byte reads as a character it does not spell.
void AppendUtf8(std::string& out, char32_t ch);
char32_t NextUtf8(std::string_view s, size_t& pos);

// What a byte begins in well-formed UTF-8: how many continuation bytes follow
// and the range the first of them must be in. False for a byte that begins
// nothing (a continuation byte, 0xC0, 0xC1, 0xF5 and above).
struct Utf8Lead {
  uint8_t Need = 0;
  uint8_t Low = 0x80, High = 0xBF;
  uint8_t Bits = 0;  // value bits of the lead byte
};
bool Utf8LeadOf(uint8_t b, Utf8Lead& lead);

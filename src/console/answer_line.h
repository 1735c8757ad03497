// The answer line: one edited line of text that is also the command input.
#pragma once

#include <cstdint>

#include "text/short_text.h"

// Command codes returned in place of typed text.
constexpr uint8_t CmdNew = 1, CmdImport = 2, CmdPrint = 4, CmdDelete = 9, CmdQuit = 27, CmdWeb = 0;
inline ShortText CommandCode(uint8_t code) { return ShortText(std::string_view(reinterpret_cast<const char*>(&code), 1)); }
bool IsCommandCode(const ShortText& Text);

void ReadAnswerLine(uint8_t Column, uint8_t Row, ShortText& Text, uint8_t Width, uint8_t Background, uint8_t Mode);

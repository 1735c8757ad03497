#pragma once

#include "text/short_text.h"

ShortText FormatToday();
void EnsureLearnedCopyFile();
// Appends one entry line (code page 850) to ZVCOPIA.TXT in Windows-1252.
void AppendLearnedEntry(const ShortText& Line);

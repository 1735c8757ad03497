#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "text/short_text.h"

ShortText FormatToday();
// Makes ZVCOPIA.TXT with its heading where there is none. Kill or power
// cut at any moment: no file or the whole heading.
void EnsureLearnedCopyFile();
// Appends one entry line (code page 850) to ZVCOPIA.TXT in Windows-1252,
// on the disk when this returns, under a lock on the file. Kill or power
// cut: the line whole or not.
void AppendLearnedEntry(const ShortText& Line);
// From ZVCOPIA.TXT's bytes: how many entries it holds and the date of its
// heading (empty where there is none).
void ReadLearnedCopy(std::string_view bytes, int64_t& learned, std::string& since);
// The entry lines of ZVCOPIA.TXT's bytes (Windows-1252, each without its
// line end), in order: every line after the header's second rule of "="
// that is not blank; nothing after a Ctrl-Z.
void ForEachLearnedLine(std::string_view bytes, const std::function<void(std::string_view)>& use);

// How the lines of ZVNUEVO.TXT are made entries, once TextDecoder has told
// each line's encoding: Windows-1252, as Notepad writes it, or UTF-8, as
// editors on Linux write it (and UTF-16, as some Windows editors save it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/short_text.h"

// The format line of the template, in Windows-1252 (ó = 0xF3), as written.
constexpr std::string_view NewVocabTemplateLine = "Palabra > Traducci\xF3n#1, Traducci\xF3n#2, Traducci\xF3n#N";
static_assert(NewVocabTemplateLine.size() == 50);

// The most raw bytes of one line that ConvertNewVocabLine looks at: 255
// characters of up to four bytes, after a byte-order mark.
constexpr size_t NewVocabLineBytes = 3 + 4 * ShortText::MaxLength;

// A running test of whether bytes are UTF-8, fed in pieces of any size.
struct Utf8Check {
  bool Valid = true;
  bool MultiByte = false;
  uint8_t Need = 0;  // continuation bytes still to come
  uint8_t Low = 0x80, High = 0xBF;  // the range of the next one
};
void FeedUtf8Check(Utf8Check& check, std::string_view bytes);
// True when everything fed was valid UTF-8, with no sequence left open, and
// held at least one multi-byte sequence.
bool HoldsUtf8(const Utf8Check& check);

// The template line in Windows-1252 or in UTF-8 (after a byte-order mark),
// byte for byte.
bool IsTemplateLine(std::string_view rawLine);

// One line in code page 850: of its first 255 characters, each as AnsiToOem
// would have it (Windows-1252) or by OemOf (UTF-8; malformed bytes are "?"),
// with the 0-based position of its first ">" as read, before any conversion
// (npos when it has none).
struct NewVocabLine {
  ShortText Text;
  size_t Separator = std::string_view::npos;
};
NewVocabLine ConvertNewVocabLine(std::string_view rawLine, bool utf8);

// The entry line made of a word side and a translations side, both in code
// page 850: each trimmed of blanks, " > " between them, the first 255
// characters of that.
ShortText EntryLine(const ShortText& word, const ShortText& translations);

// Characters that code page 850 lacks and that became "?", counted.
struct LostCharacters {
  int32_t Count = 0;
  char32_t First = 0;  // the first of them ever counted
};

// The same of two sides in UTF-8, each first cut to 255 characters in code
// page 850 (OemFromUtf8), into `out` (the bytes past the end zero); what
// became "?" of the characters kept is added to `lost`, where given.
void EntryLineFromUtf8(std::string_view word, std::string_view translations, ShortText& out,
                       LostCharacters* lost = nullptr);

// The first 255 characters of UTF-8 text in code page 850, each by OemOf
// (malformed bytes are "?").
ShortText OemFromUtf8(std::string_view utf8);

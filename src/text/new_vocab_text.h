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
// Everything fed was valid UTF-8 when Valid, with no sequence left open
// when Need is 0; MultiByte when it held a sequence of more than one byte.
void FeedUtf8Check(Utf8Check& check, std::string_view bytes);

// The template line in Windows-1252 or in UTF-8 (after a byte-order mark),
// byte for byte.
bool IsTemplateLine(std::string_view rawLine);

// One line in code page 850: of its first 255 characters, each as AnsiToOem
// would have it (Windows-1252) or by OemOf (UTF-8; malformed bytes are "?"),
// with the 0-based position of its first ">" as read, before any conversion
// (npos when it has none). Of every source alike: a NUL is dropped, a tab
// and a no-break space become a blank (nothing the answer line types could
// match them), and the picture of a control code (U+2401..U+241F, U+2421)
// becomes that code, as an export writes it.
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
// page 850 (as ConvertNewVocabLine has them), into `out` (the bytes past the
// end zero); what became "?" of the characters kept is added to `lost`,
// where given.
void EntryLineFromUtf8(std::string_view word, std::string_view translations, ShortText& out,
                       LostCharacters* lost = nullptr);

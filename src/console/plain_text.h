// The text of the drill's plain lines: code page 850 to the locale's
// encoding and back, and what a line typed at the prompt means.
#pragma once

#include <string>
#include <string_view>

#include "platform/lines.h"
#include "text/short_text.h"

namespace plain {

// Code page 850 text as written in `encoding`, never a byte below 0x20:
// the DOS glyphs of the control range are characters of their own (or "?"
// in ASCII); under ASCII a letter loses its accents, a ligature is spelt
// out, and what has no look-alike is "?".
std::string LocaleText(std::string_view cp850, lines::Encoding encoding);
inline std::string LocaleText(const ShortText& cp850, lines::Encoding encoding) {
  return LocaleText(cp850.View(), encoding);
}

// The ASCII look-alike of one character, never empty.
std::string LookAlike(char32_t ch);

// A typed line as the answer line would hold it: UTF-8 (a line that is not
// is read as Windows-1252), composed to NFC, control characters and
// characters without a code page 850 form dropped, at most `width` kept.
ShortText TypedText(std::string_view line, size_t width);

// A line read at the prompt: an answer, a command (":salir"), the help, or
// a command unknown. An answer that begins with ":" is typed "::".
struct Said {
  enum class Kind { Answer, Command, Help, Unknown };
  Kind What;
  std::string_view Text;  // the answer's bytes, or the command as typed
  uint8_t Code = 0;       // the command's CommandCode
};
Said ReadSaid(std::string_view line);

}  // namespace plain

/*
 * Decodes UTF-8 one character at a time; PushBack drops what exceeds 255.
 */
#include "text/short_text.h"

#include "platform/cp850.h"

ShortText Cp850(std::string_view utf8) {
  ShortText out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t ch = NextUtf8(utf8, pos);
    auto b = UnicodeToCp850(ch);
    out.PushBack(b ? *b : '?');
  }
  return out;
}

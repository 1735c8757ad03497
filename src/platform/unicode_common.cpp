// What is made of the system's composition on every system.
#include <algorithm>

#include "platform/unicode.h"

namespace unicode {

bool ComposesIntoAscii(char32_t ch) { return ch == 0x037E || ch == 0x1FEF || ch == 0x212A; }

namespace {

// Never composed: a value that is no character, or one NFC would make ASCII.
bool KeptApart(char32_t ch) { return (ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF || ComposesIntoAscii(ch); }

}  // namespace

std::u32string Compose(std::u32string_view text) {
  // Nothing below U+0300 composes with anything or decomposes: such text,
  // most text in the program's code pages, is in NFC as it is.
  if (std::all_of(text.begin(), text.end(), [](char32_t ch) { return ch < 0x300; })) return std::u32string(text);
  // What is kept apart stays where it is, and the runs between such values
  // are composed on their own; a run ends after each '>', so that no mark
  // after it reaches it.
  std::u32string out;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] == '>') {
      out += ComposeValid(text.substr(start, i + 1 - start));
      start = i + 1;
      continue;
    }
    if (i < text.size() && !KeptApart(text[i])) continue;
    out += ComposeValid(text.substr(start, i - start));
    if (i < text.size()) out.push_back(text[i]);
    start = i + 1;
  }
  return out;
}

}  // namespace unicode

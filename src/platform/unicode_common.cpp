// What is made of the system's composition on every system.
#include <algorithm>

#include "platform/unicode.h"

namespace unicode {

std::u32string Compose(std::u32string_view text) {
  // Nothing below U+0300 composes with anything or decomposes: such text,
  // most text in the program's code pages, is in NFC as it is.
  if (std::all_of(text.begin(), text.end(), [](char32_t ch) { return ch < 0x300; })) return std::u32string(text);
  // A value that is no character (a surrogate, past U+10FFFF) stays where it
  // is, and the runs between such values are composed on their own.
  std::u32string out;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !((text[i] >= 0xD800 && text[i] <= 0xDFFF) || text[i] > 0x10FFFF)) continue;
    out += ComposeValid(text.substr(start, i - start));
    if (i < text.size()) out.push_back(text[i]);
    start = i + 1;
  }
  return out;
}

}  // namespace unicode

// Composition through utf8proc.
#include "platform/unicode.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace unicode {

namespace {

// A run of valid characters.
std::u32string ComposeRun(std::u32string_view text) {
  if (text.empty()) return {};
  std::string utf8;
  utf8.reserve(text.size() * 2);
  for (char32_t ch : text) {
    utf8proc_uint8_t buf[4];
    utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(ch), buf);
    utf8.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
  }
  utf8proc_uint8_t* out = nullptr;
  const utf8proc_ssize_t n =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()), static_cast<utf8proc_ssize_t>(utf8.size()),
                   &out, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  std::unique_ptr<utf8proc_uint8_t, void (*)(void*)> owned(out, std::free);
  if (n < 0) return std::u32string(text);
  std::u32string composed;
  composed.reserve(static_cast<size_t>(n));
  utf8proc_ssize_t pos = 0;
  while (pos < n) {
    utf8proc_int32_t ch = 0;
    const utf8proc_ssize_t len = utf8proc_iterate(out + pos, n - pos, &ch);
    if (len <= 0) return std::u32string(text);
    composed.push_back(static_cast<char32_t>(ch));
    pos += len;
  }
  return composed;
}

}  // namespace

std::u32string Compose(std::u32string_view text) {
  // Nothing below U+0300 composes with anything or decomposes: such text,
  // most text in the program's code pages, is in NFC as it is.
  if (std::all_of(text.begin(), text.end(), [](char32_t ch) { return ch < 0x300; })) return std::u32string(text);
  // A value that is no character (a surrogate, past U+10FFFF) stays where it
  // is, and the runs between such values are composed on their own.
  std::u32string out;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && utf8proc_codepoint_valid(static_cast<utf8proc_int32_t>(text[i]))) continue;
    out += ComposeRun(text.substr(start, i - start));
    if (i < text.size()) out.push_back(text[i]);
    start = i + 1;
  }
  return out;
}

}  // namespace unicode

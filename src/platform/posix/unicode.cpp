// Composition and decomposition through utf8proc.
#include "platform/unicode.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

namespace unicode {

namespace {

// Goes through UTF-8, the form utf8proc maps, and back to code points; when the mapping or the
// decoding fails, the text comes back unchanged.
std::u32string Mapped(std::u32string_view text, utf8proc_option_t how) {
  if (text.empty()) return {};
  std::string utf8;
  utf8.reserve(text.size() * 2);
  for (char32_t ch : text) {
    utf8proc_uint8_t buf[4];
    utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(ch), buf);
    utf8.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
  }
  utf8proc_uint8_t* out = nullptr;
  // The length is passed explicitly, so a U+0000 within the text does not end it.
  const utf8proc_ssize_t n =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()), static_cast<utf8proc_ssize_t>(utf8.size()),
                   &out, how);
  // utf8proc allocates the result with malloc, so free releases it on every return below.
  std::unique_ptr<utf8proc_uint8_t, void (*)(void*)> owned(out, std::free);
  if (n < 0) return std::u32string(text);
  std::u32string composed;
  composed.reserve(static_cast<size_t>(n));
  utf8proc_ssize_t pos = 0;
  // Composing U+0065 U+0301 leaves the two bytes C3 A9: one pass reads both and pushes U+00E9.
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

std::u32string ComposeValid(std::u32string_view text) {
  // Without UTF8PROC_COMPAT, compatibility characters such as the ligature U+FB01 stay as they
  // are.
  return Mapped(text, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
}

std::u32string DecomposeCompatible(std::u32string_view text) {
  // Here U+FB01 becomes the letters f and i, and U+00E9 becomes U+0065 U+0301.
  return Mapped(text, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT));
}


}  // namespace unicode

// Composition and decomposition through the system's NormalizeString.
#include "platform/unicode.h"

#include <windows.h>


namespace unicode {

namespace {

std::u32string Normalized(std::u32string_view text, NORM_FORM form) {
  std::wstring wide;
  wide.reserve(text.size());
  for (char32_t ch : text) {
    if (ch >= 0x10000) {
      wide.push_back(static_cast<wchar_t>(0xD800 + ((ch - 0x10000) >> 10)));
      wide.push_back(static_cast<wchar_t>(0xDC00 + ((ch - 0x10000) & 0x3FF)));
    } else {
      wide.push_back(static_cast<wchar_t>(ch));
    }
  }
  if (wide.empty()) return std::u32string();
  const int length = static_cast<int>(wide.size());
  int room = NormalizeString(form, wide.c_str(), length, nullptr, 0);
  std::wstring out;
  // The first answer is an estimate; a short buffer says how much more it needs.
  for (int tries = 0; room > 0 && tries < 4; ++tries) {
    out.assign(static_cast<size_t>(room), L'\0');
    const int n = NormalizeString(form, wide.c_str(), length, out.data(), room);
    if (n > 0) {
      out.resize(static_cast<size_t>(n));
      break;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::u32string(text);
    room = -n;
    out.clear();
  }
  if (out.empty()) return std::u32string(text);
  std::u32string composed;
  composed.reserve(out.size());
  for (size_t i = 0; i < out.size(); ++i) {
    char32_t ch = static_cast<char16_t>(out[i]);
    if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < out.size()) {
      const char32_t low = static_cast<char16_t>(out[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        ch = 0x10000 + ((ch - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    composed.push_back(ch);
  }
  return composed;
}

}  // namespace

std::u32string ComposeValid(std::u32string_view text) { return Normalized(text, NormalizationC); }

std::u32string DecomposeCompatible(std::u32string_view text) { return Normalized(text, NormalizationKD); }


}  // namespace unicode

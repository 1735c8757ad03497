/*
 * Carries text between Windows-1252 and UTF-8, one function for each direction, changing line ends
 * on the way; neither keeps any state between calls.
 */
#include "external/utf8_bridge.h"

#include <cstdint>
#include <optional>

#include "platform/cp850.h"
#include "platform/unicode.h"
#include "text/codepage.h"

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (size_t i = 0; i < bytes.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    AppendUtf8(out, Windows1252ToUnicode(b));
  }
  return out;
}

std::string Utf8ToWindows1252(std::string_view utf8) {
  size_t pos = 0;
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
  std::u32string chars;
  chars.reserve(utf8.size() - pos);
  while (pos < utf8.size()) chars.push_back(NextUtf8(utf8, pos));
  // An accent saved apart from its letter is one character with it.
  chars = unicode::Compose(chars);
  std::string out;
  out.reserve(chars.size());
  for (size_t i = 0; i < chars.size(); ++i) {
    const char32_t ch = chars[i];
    // Only the CR of a pair is dropped here, as the LF after it writes both; a lone CR is
    // converted like any other character.
    if (ch == '\r' && i + 1 < chars.size() && chars[i + 1] == '\n') continue;
    if (ch == '\n') {
      out += "\r\n";
      continue;
    }
    std::optional<uint8_t> b = UnicodeToWindows1252(ch);
    out += b ? static_cast<char>(*b) : '?';
  }
  // Empty text stays empty. The size test comes first because size() - 2 would wrap around for a
  // single character.
  if (!out.empty() && (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0)) out += "\r\n";
  return out;
}

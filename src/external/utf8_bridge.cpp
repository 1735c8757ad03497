#include "external/utf8_bridge.h"

#include <cstdint>

#include "platform/cp850.h"

namespace {

// 0x80..0x9F; the five codes that Windows-1252 leaves undefined stand for
// the control characters of the same number, so that they survive a round trip.
constexpr char32_t HighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t CharOf(uint8_t byte) {
  if (byte >= 0x80 && byte < 0xA0) return HighControls[byte - 0x80];
  return byte;
}

char ByteOf(char32_t ch) {
  if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<char>(ch);
  for (int i = 0; i < 32; ++i)
    if (HighControls[i] == ch) return static_cast<char>(0x80 + i);
  return '?';
}

}  // namespace

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (size_t i = 0; i < bytes.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    AppendUtf8(out, CharOf(b));
  }
  return out;
}

std::string Utf8ToWindows1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
  while (pos < utf8.size()) {
    if (utf8[pos] == '\r' && pos + 1 < utf8.size() && utf8[pos + 1] == '\n') {
      ++pos;
      continue;
    }
    char32_t ch = NextUtf8(utf8, pos);
    if (ch == '\n') {
      out += "\r\n";
      continue;
    }
    out += ByteOf(ch);
  }
  if (!out.empty() && (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0)) out += "\r\n";
  return out;
}

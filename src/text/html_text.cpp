#include "text/html_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/cp850.h"
#include "text/html_entities.inc"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

const char* FindNamed(std::string_view name) {
  const auto* begin = std::begin(html_tables::NamedRefs);
  const auto* end = std::end(html_tables::NamedRefs);
  const auto* it = std::lower_bound(begin, end, name, [](const html_tables::Named& n, std::string_view key) {
    return std::string_view(n.Name) < key;
  });
  if (it != end && std::string_view(it->Name) == name) return it->Utf8;
  return nullptr;
}

// The text a numeric reference stands for.
void AppendCode(std::string& out, uint64_t code) {
  for (const auto& m : html_tables::MappedCodes)
    if (m.Code == code) {
      out += m.Utf8;
      return;
    }
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
    AppendUtf8(out, 0xFFFD);
    return;
  }
  for (unsigned dropped : html_tables::DroppedCodes)
    if (dropped == code) return;
  AppendUtf8(out, static_cast<char32_t>(code));
}

// The characters a name may hold: anything but these, at most 32 of them.
bool InName(char c) { return c != '\t' && c != '\n' && c != '\f' && c != ' ' && c != '<' && c != '&' && c != '#' && c != ';'; }

// A reference at s[pos] == '&': appends its text and returns how many bytes
// it took, or 0 when there is none.
size_t DecodeOne(std::string_view s, size_t pos, std::string& out) {
  size_t i = pos + 1;
  if (i < s.size() && s[i] == '#') {
    ++i;
    bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
    if (hex) ++i;
    size_t first = i;
    uint64_t code = 0;
    // Past U+10FFFF the value only has to stay too big.
    while (i < s.size() && (hex ? IsHex(s[i]) : IsDigit(s[i]))) {
      char c = s[i];
      const auto digit = static_cast<unsigned>(IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
      if (code <= 0x10FFFF) code = code * (hex ? 16 : 10) + digit;
      ++i;
    }
    if (i == first) return 0;
    if (i < s.size() && s[i] == ';') ++i;
    AppendCode(out, code);
    return i - pos;
  }
  size_t first = i;
  while (i < s.size() && i - first < 32 && InName(s[i])) ++i;
  if (i == first) return 0;
  if (i < s.size() && s[i] == ';') ++i;
  std::string_view whole = s.substr(first, i - first);
  if (const char* text = FindNamed(whole)) {
    out += text;
    return i - pos;
  }
  // The longest name of two or more characters that the reference begins with;
  // the rest stays as text.
  for (size_t len = whole.size() - 1; len >= 2; --len) {
    if (const char* text = FindNamed(whole.substr(0, len))) {
      out += text;
      out.append(whole.substr(len));
      return i - pos;
    }
  }
  out.append(s.substr(pos, i - pos));
  return i - pos;
}

bool IsBlankAt(std::string_view s, size_t pos, size_t& len) {
  char c = s[pos];
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
    len = 1;
    return true;
  }
  if (s.compare(pos, 2, "\xC2\xA0") == 0) {
    len = 2;
    return true;
  }
  return false;
}

std::string LowerTagName(std::string_view tag) {
  size_t i = 0;
  if (i < tag.size() && tag[i] == '/') ++i;
  std::string name;
  while (i < tag.size() && (IsAsciiLetter(tag[i]) || IsDigit(tag[i]))) name += static_cast<char>(tag[i++] | 0x20);
  return name;
}

}  // namespace

std::string DecodeCharacterReferences(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) {
    size_t amp = s.find('&', pos);
    if (amp == std::string_view::npos) {
      out.append(s.substr(pos));
      break;
    }
    out.append(s.substr(pos, amp - pos));
    size_t took = DecodeOne(s, amp, out);
    if (took == 0) {
      out += '&';
      took = 1;
    }
    pos = amp + took;
  }
  return out;
}

std::string HtmlToText(std::string_view s) {
  // Tags first, so that an escaped "&lt;b&gt;" stays text.
  std::string text;
  text.reserve(s.size());
  size_t pos = 0;
  // The next '>' from where the scan is, found again only once passed: a
  // field of many "<a" without a '>' is read once, not once from each '<'.
  size_t nextClose = 0;
  bool closeKnown = false;
  auto closeAfter = [&](size_t from) {
    if (!closeKnown || (nextClose != std::string_view::npos && nextClose < from)) {
      nextClose = s.find('>', from);
      closeKnown = true;
    }
    return nextClose;
  };
  while (pos < s.size()) {
    char c = s[pos];
    if (c != '<' || pos + 1 >= s.size()) {
      text += c;
      ++pos;
      continue;
    }
    char next = s[pos + 1];
    if (s.compare(pos, 4, "<!--") == 0) {
      size_t end = s.find("-->", pos + 4);
      pos = end == std::string_view::npos ? s.size() : end + 3;
      continue;
    }
    const size_t close = closeAfter(pos + 1);
    bool tag = IsAsciiLetter(next) || next == '!' || next == '?' ||
               (next == '/' && pos + 2 < s.size() && IsAsciiLetter(s[pos + 2]));
    if (!tag || close == std::string_view::npos) {
      text += c;
      ++pos;
      continue;
    }
    std::string name = LowerTagName(s.substr(pos + 1, close - pos - 1));
    if (name == "br" || name == "div" || name == "p") text += ' ';
    pos = close + 1;
  }
  std::string decoded = DecodeCharacterReferences(text);
  std::string out;
  out.reserve(decoded.size());
  bool pendingBlank = false;
  for (size_t i = 0; i < decoded.size();) {
    size_t len = 0;
    if (IsBlankAt(decoded, i, len)) {
      pendingBlank = true;
      i += len;
      continue;
    }
    if (pendingBlank && !out.empty()) out += ' ';
    pendingBlank = false;
    out += decoded[i++];
  }
  return out;
}

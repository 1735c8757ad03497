#include "text/new_vocab_text.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/unicode.h"
#include "text/codepage.h"
#include "text/normalize.h"

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";
constexpr std::string_view TemplateUtf8 = "Palabra > Traducci\xC3\xB3n#1, Traducci\xC3\xB3n#2, Traducci\xC3\xB3n#N";

struct Lead {
  uint8_t Need;  // continuation bytes
  uint8_t Low, High;  // range of the first of them
  uint8_t Bits;  // value bits of the lead byte
};

// The well-formed sequences of UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF. False for a byte that cannot begin a sequence.
bool LeadOf(uint8_t b, Lead& lead) {
  if (b < 0x80) lead = {0, 0x80, 0xBF, b};
  else if (b >= 0xC2 && b <= 0xDF) lead = {1, 0x80, 0xBF, static_cast<uint8_t>(b & 0x1F)};
  else if (b == 0xE0) lead = {2, 0xA0, 0xBF, 0};
  else if (b == 0xED) lead = {2, 0x80, 0x9F, 0x0D};
  else if (b >= 0xE1 && b <= 0xEF) lead = {2, 0x80, 0xBF, static_cast<uint8_t>(b & 0x0F)};
  else if (b == 0xF0) lead = {3, 0x90, 0xBF, 0};
  else if (b >= 0xF1 && b <= 0xF3) lead = {3, 0x80, 0xBF, static_cast<uint8_t>(b & 0x07)};
  else if (b == 0xF4) lead = {3, 0x80, 0x8F, 4};
  else return false;
  return true;
}

// The character at `pos`, moving past it. A malformed sequence yields U+FFFD
// for as many bytes as began a well-formed one, so nothing after it is lost.
char32_t NextChar(std::string_view s, size_t& pos) {
  uint8_t b = static_cast<uint8_t>(s[pos++]);
  Lead lead;
  if (!LeadOf(b, lead)) return 0xFFFD;
  char32_t ch = lead.Bits;
  uint8_t low = lead.Low, high = lead.High;
  for (int k = 0; k < lead.Need; ++k) {
    if (pos >= s.size()) return 0xFFFD;
    uint8_t c = static_cast<uint8_t>(s[pos]);
    if (c < low || c > high) return 0xFFFD;
    ch = (ch << 6) | (c & 0x3F);
    ++pos;
    low = 0x80;
    high = 0xBF;
  }
  return ch;
}

std::string_view WithoutBom(std::string_view line) {
  if (line.substr(0, Bom.size()) == Bom) line.remove_prefix(Bom.size());
  return line;
}

}  // namespace

void FeedUtf8Check(Utf8Check& check, std::string_view bytes) {
  for (char ch : bytes) {
    if (!check.Valid) return;
    uint8_t b = static_cast<uint8_t>(ch);
    if (check.Need > 0) {
      if (b < check.Low || b > check.High) {
        check.Valid = false;
        return;
      }
      --check.Need;
      check.Low = 0x80;
      check.High = 0xBF;
      continue;
    }
    Lead lead;
    if (!LeadOf(b, lead)) {
      check.Valid = false;
      return;
    }
    if (lead.Need == 0) continue;
    check.MultiByte = true;
    check.Need = lead.Need;
    check.Low = lead.Low;
    check.High = lead.High;
  }
}

bool HoldsUtf8(const Utf8Check& check) { return check.Valid && check.Need == 0 && check.MultiByte; }

bool IsTemplateLine(std::string_view rawLine) {
  rawLine = WithoutBom(rawLine);
  return rawLine == NewVocabTemplateLine || rawLine == TemplateUtf8;
}

NewVocabLine ConvertNewVocabLine(std::string_view rawLine, bool utf8) {
  NewVocabLine line;
  // Plain ASCII is the same bytes in every one of these encodings.
  if (utf8 && std::all_of(rawLine.begin(), rawLine.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; }))
    utf8 = false;
  if (!utf8) {
    ShortText raw(rawLine);
    line.Separator = raw.Find(">");
    line.Text = AnsiToOem(raw);
    return line;
  }
  std::string_view rest = WithoutBom(rawLine);
  std::u32string chars;
  chars.reserve(rest.size());
  for (size_t pos = 0; pos < rest.size();) chars.push_back(NextChar(rest, pos));
  // An accent saved apart from its letter is one character with it.
  for (char32_t ch : unicode::Compose(chars)) {
    if (line.Text.Length() == ShortText::MaxLength) break;
    if (ch == '>' && line.Separator == std::string_view::npos) line.Separator = line.Text.Length();
    line.Text.PushBack(OemOf(ch));
  }
  return line;
}

namespace {

// The first 255 characters of UTF-8 text in code page 850, into `out`;
// how many. Those that became "?" are counted in `lost`, where given.
size_t OemInto(std::string_view utf8, uint8_t* out, LostCharacters* lost) {
  size_t n = 0, pos = 0;
  while (pos < utf8.size() && n < ShortText::MaxLength) {
    const uint8_t b = static_cast<uint8_t>(utf8[pos]);
    if (b < 0x80) {
      out[n++] = b;
      ++pos;
    } else {
      const char32_t ch = NextChar(utf8, pos);
      out[n] = OemOf(ch);
      if (lost && out[n] == '?') {
        if (lost->Count++ == 0) lost->First = ch;
      }
      ++n;
    }
  }
  return n;
}

std::string_view Trimmed(const uint8_t* chars, size_t n) {
  size_t first = 0;
  while (first < n && chars[first] == ' ') ++first;
  while (n > first && chars[n - 1] == ' ') --n;
  return {reinterpret_cast<const char*>(chars) + first, n - first};
}

// The bytes past the end are zero, as on a fresh text.
void Join(std::string_view word, std::string_view translations, ShortText& out) {
  out.Len = 0;
  out.Append(word);
  out.Append(std::string_view(" > "));
  out.Append(translations);
  std::memset(out.Chars + out.Len, 0, ShortText::MaxLength - out.Len);
}

}  // namespace

ShortText EntryLine(const ShortText& word, const ShortText& translations) {
  // A fresh text, so that the bytes past the end are zero on disk.
  ShortText line;
  Join(TrimSpaces(word).View(), TrimSpaces(translations).View(), line);
  return line;
}

void EntryLineFromUtf8(std::string_view word, std::string_view translations, ShortText& out,
                       LostCharacters* lost) {
  uint8_t w[ShortText::MaxLength], t[ShortText::MaxLength];
  const size_t nw = OemInto(word, w, lost), nt = OemInto(translations, t, lost);
  Join(Trimmed(w, nw), Trimmed(t, nt), out);
}

ShortText OemFromUtf8(std::string_view utf8) {
  ShortText text;
  text.Len = static_cast<uint8_t>(OemInto(utf8, text.Chars, nullptr));
  return text;
}

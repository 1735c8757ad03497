#include "text/new_vocab_text.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/cp850.h"
#include "platform/unicode.h"
#include "text/codepage.h"
#include "text/ascii_runs.h"
#include "text/normalize.h"

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";
constexpr std::string_view TemplateUtf8 = "Palabra > Traducci\xC3\xB3n#1, Traducci\xC3\xB3n#2, Traducci\xC3\xB3n#N";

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
    Utf8Lead lead;
    if (!Utf8LeadOf(b, lead)) {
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

bool IsTemplateLine(std::string_view rawLine) {
  rawLine = WithoutBom(rawLine);
  return rawLine == NewVocabTemplateLine || rawLine == TemplateUtf8;
}

namespace {

// What an entry makes of a character on the way in, or false for a NUL,
// which no entry holds: a tab and a no-break space are a blank, which a key
// types; the picture of a control code (U+2401.., as an export writes one)
// is that code; anything else as OemOf has it.
bool EntryByteOf(char32_t ch, uint8_t& out) {
  if (ch == 0) return false;
  if (ch == '\t' || ch == 0xA0) out = ' ';
  else if (ch > 0x2400 && ch < 0x2420) out = ch == 0x2409 ? ' ' : static_cast<uint8_t>(ch - 0x2400);
  else if (ch == 0x2421) out = 0x7F;
  else out = OemOf(ch);
  return true;
}

}  // namespace

NewVocabLine ConvertNewVocabLine(std::string_view rawLine, bool utf8) {
  NewVocabLine line;
  // Plain ASCII is the same bytes in every one of these encodings.
  if (utf8 && std::all_of(rawLine.begin(), rawLine.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; }))
    utf8 = false;
  if (!utf8) {
    ShortText raw(rawLine);
    if (std::any_of(rawLine.begin(), rawLine.end(), [](char c) { return c == '\0' || c == '\t' || c == '\xA0'; })) {
      // Windows-1252's no-break space is 0xA0; its other bytes keep their place.
      raw.Len = 0;
      for (char c : rawLine) {
        if (c == '\0') continue;
        if (raw.Length() == ShortText::MaxLength) break;
        raw.PushBack(c == '\t' || c == '\xA0' ? ' ' : static_cast<uint8_t>(c));
      }
    }
    line.Separator = raw.Find(">");
    line.Text = AnsiToOem(raw);
    return line;
  }
  std::string_view rest = WithoutBom(rawLine);
  std::u32string chars;
  chars.reserve(rest.size());
  for (size_t pos = 0; pos < rest.size();) chars.push_back(NextUtf8(rest, pos));
  // An accent saved apart from its letter is one character with it.
  for (char32_t ch : unicode::Compose(chars)) {
    if (line.Text.Length() == ShortText::MaxLength) break;
    uint8_t b = 0;
    if (!EntryByteOf(ch, b)) continue;
    if (ch == '>' && line.Separator == std::string_view::npos) line.Separator = line.Text.Length();
    line.Text.PushBack(b);
  }
  return line;
}

namespace {

// The first 255 characters of UTF-8 text in code page 850, into `out`;
// how many. Those that became "?" are counted in `lost`, where given.
size_t OemInto(std::string_view utf8, uint8_t* out, LostCharacters* lost) {
  size_t n = 0, pos = 0;
  while (pos < utf8.size() && n < ShortText::MaxLength) {
    // Eight printable ASCII bytes are themselves.
    if (pos + 8 <= utf8.size() && n + 8 <= ShortText::MaxLength) {
      const uint64_t word = ascii_runs::Load(utf8.data() + pos);
      if (ascii_runs::HasNonPrintable(word) == 0) {
        std::memcpy(out + n, &word, sizeof word);
        n += 8;
        pos += 8;
        continue;
      }
    }
    const uint8_t b = static_cast<uint8_t>(utf8[pos]);
    if (b >= 0x20 && b < 0x80) {
      out[n++] = b;
      ++pos;
    } else {
      const char32_t ch = NextUtf8(utf8, pos);
      if (!EntryByteOf(ch, out[n])) continue;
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

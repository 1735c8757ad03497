// ZVNUEVO.TXT as the import reads it: the bytes decoded into lines, each
// line's encoding decided by itself, and each line turned into code page 850.
#include <algorithm>
#include <cstddef>
#include <deque>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "text/codepage.h"
#include "text/new_vocab_text.h"
#include "text/text_decoder.h"

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";

// Lines as the text file layer cuts them: CR LF, a lone CR or a lone LF end
// a line, and a Ctrl-Z ends the text.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  while (at < text.size() && text[at] != '\x1A') {
    size_t end = at;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n' && text[end] != '\x1A') ++end;
    lines.push_back(text.substr(at, end - at));
    at = end;
    if (at < text.size() && text[at] == '\r') {
      ++at;
      if (at < text.size() && text[at] == '\n') ++at;
    } else if (at < text.size() && text[at] == '\n') {
      ++at;
    }
  }
  return lines;
}

// UTF-8 decoded by its definition rather than by a table of lead bytes: the
// code points of `s`, or false when it is not well-formed.
bool DecodeUtf8(std::string_view s, std::vector<char32_t>& out) {
  out.clear();
  for (size_t i = 0; i < s.size();) {
    const uint8_t b = static_cast<uint8_t>(s[i]);
    int n;
    char32_t cp;
    if (b < 0x80) n = 0, cp = b;
    else if ((b & 0xE0) == 0xC0) n = 1, cp = b & 0x1F;
    else if ((b & 0xF0) == 0xE0) n = 2, cp = b & 0x0F;
    else if ((b & 0xF8) == 0xF0) n = 3, cp = b & 0x07;
    else return false;
    if (i + static_cast<size_t>(n) >= s.size()) return false;
    for (int k = 1; k <= n; ++k) {
      const uint8_t c = static_cast<uint8_t>(s[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    static const char32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out.push_back(cp);
    i += static_cast<size_t>(n) + 1;
  }
  return true;
}

void CheckLine(std::string_view raw, bool utf8) {
  const NewVocabLine line = ConvertNewVocabLine(raw, utf8);
  FUZZ_CHECK(line.Text.Length() <= ShortText::MaxLength);
  if (line.Separator != std::string_view::npos) {
    FUZZ_CHECK(line.Separator < line.Text.Length());
    FUZZ_CHECK(line.Text[line.Separator] == '>');
  }
  std::string_view body = raw;
  if (utf8 && body.substr(0, Bom.size()) == Bom) body.remove_prefix(Bom.size());
  if (!utf8) {
    // Byte for byte, but with no NUL and with blanks for tabs and no-break
    // spaces: as many characters as such bytes, ASCII kept as it is.
    std::string kept;
    for (char c : raw)
      if (c != '\0') kept += c == '\t' || c == '\xA0' ? ' ' : c;
    FUZZ_CHECK(line.Text.Length() == std::min(kept.size(), ShortText::MaxLength));
    const size_t gt = std::string_view(kept).substr(0, ShortText::MaxLength).find('>');
    FUZZ_CHECK(line.Separator == (gt == std::string_view::npos ? std::string_view::npos : gt));
    for (size_t k = 0; k < line.Text.Length(); ++k)
      if (static_cast<uint8_t>(kept[k]) < 0x80) FUZZ_CHECK(line.Text[k] == static_cast<uint8_t>(kept[k]));
  } else if (std::vector<char32_t> cps; DecodeUtf8(body, cps)) {
    // Well-formed text: one byte per character once composed (which joins
    // accents to letters, and grows a text at most threefold), and no
    // character but a control one becomes a control byte. Plain ASCII is
    // kept as it is, its first ">" the separator.
    FUZZ_CHECK(line.Text.Length() <= std::min(3 * cps.size(), ShortText::MaxLength));
    bool ascii = true;
    for (char32_t cp : cps) ascii &= cp < 0x80;
    std::erase(cps, U'\0');
    for (char32_t& cp : cps)
      if (cp == '\t') cp = ' ';
    if (ascii) {
      FUZZ_CHECK(line.Text.Length() == std::min(cps.size(), ShortText::MaxLength));
      size_t gt = std::string_view::npos;
      for (size_t k = 0; k < line.Text.Length(); ++k) {
        FUZZ_CHECK(line.Text[k] == cps[k]);
        if (cps[k] == '>' && gt == std::string_view::npos) gt = k;
      }
      FUZZ_CHECK(line.Separator == gt);
    } else {
      // A control byte is one the text held, or the picture of one.
      for (size_t k = 0; k < line.Text.Length(); ++k) {
        const uint8_t b = line.Text[k];
        if (b >= 0x20 && b != 0x7F) continue;
        FUZZ_CHECK(b != 0 && b != '\t');
        const char32_t picture = b == 0x7F ? 0x2421 : 0x2400 + b;
        FUZZ_CHECK(std::find(cps.begin(), cps.end(), static_cast<char32_t>(b)) != cps.end() ||
                   std::find(cps.begin(), cps.end(), picture) != cps.end());
      }
    }
  } else {
    // Malformed bytes cost at most one character each, never more.
    FUZZ_CHECK(line.Text.Length() == ShortText::MaxLength || line.Text.Length() <= body.size());
  }
  // The template is known with or without a byte-order mark before it.
  if (raw.substr(0, Bom.size()) != Bom)
    FUZZ_CHECK(IsTemplateLine(raw) == IsTemplateLine(std::string(Bom) + std::string(raw)));
}

void CheckCodePages(std::string_view raw) {
  const ShortText text(raw);
  const ShortText oem = AnsiToOem(text);
  FUZZ_CHECK(oem.Length() == text.Length());
  const ShortText back = OemToAnsi(oem);
  FUZZ_CHECK(back.Length() == text.Length());
  for (size_t k = 0; k < text.Length(); ++k) {
    if (text[k] < 0x80) FUZZ_CHECK(oem[k] == text[k] && back[k] == text[k]);
    // What comes back is the character itself, or what stood in for it.
    const uint8_t again = OemToAnsi(AnsiToOem(ShortText(std::string(1, static_cast<char>(back[k]))))).Chars[0];
    FUZZ_CHECK(again == back[k]);
    FUZZ_CHECK(UnicodeToWindows1252(Windows1252ToUnicode(text[k])) == text[k]);
  }
}

bool SameLines(const std::deque<DecodedLine>& a, const std::deque<DecodedLine>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].Bytes != b[i].Bytes || a[i].Utf8 != b[i].Utf8) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::deque<DecodedLine> lines = DecodeText(text, NewVocabLineBytes);

  // The same lines however the bytes are fed.
  TextDecoder pieces(NewVocabLineBytes);
  const size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  pieces.Feed(text.substr(0, cut));
  pieces.Feed(text.substr(cut));
  pieces.Finish();
  std::deque<DecodedLine> fed;
  for (DecodedLine l; pieces.Next(l);) fed.push_back(l);
  FUZZ_CHECK(SameLines(lines, fed));

  if (!pieces.Wide()) {
    // Bytes as they are: the lines are the file's lines (without a UTF-8
    // mark at the start), each UTF-8 exactly when it is well-formed.
    std::string_view body = text;
    if (body.substr(0, Bom.size()) == Bom) body.remove_prefix(Bom.size());
    const std::vector<std::string_view> raw = SplitLines(body);
    FUZZ_CHECK(raw.size() == lines.size());
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i].size() > NewVocabLineBytes) continue;
      FUZZ_CHECK(lines[i].Bytes == raw[i]);
      std::vector<char32_t> cps;
      FUZZ_CHECK(lines[i].Utf8 == DecodeUtf8(raw[i], cps));
    }
  } else {
    // UTF-16 and UTF-32 come out as UTF-8.
    for (const DecodedLine& l : lines) {
      std::vector<char32_t> cps;
      FUZZ_CHECK(l.Utf8 && DecodeUtf8(l.Bytes, cps));
    }
  }

  for (const DecodedLine& line : lines) {
    CheckLine(line.Bytes, line.Utf8);
    CheckCodePages(line.Bytes);
  }
  return 0;
}

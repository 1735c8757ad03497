#include "text/deck.h"

#include <algorithm>
#include <vector>

#include "platform/cp850.h"
#include "text/codepage.h"
#include "text/html_text.h"
#include "text/new_vocab_text.h"

std::string DeckMessage(std::string_view file, const DeckError& error) {
  std::string text(file);
  if (error.Line > 0) text += ":" + std::to_string(error.Line);
  text += ": " + error.Why;
  return text;
}

namespace {

void AppendUtf16(std::string_view bytes, bool bigEndian, std::string& out) {
  auto unit = [&](size_t i) -> char32_t {
    uint8_t a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    char32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
  }
  // An odd byte at the end is half a character.
  if (i < bytes.size()) AppendUtf8(out, 0xFFFD);
}

void AppendLine(std::string_view line, bool utf8, std::string& out) {
  if (utf8) {
    out.append(line);
    return;
  }
  for (char c : line) {
    uint8_t b = static_cast<uint8_t>(c);
    if (b < 0x80) out += c;
    else AppendUtf8(out, Windows1252ToUnicode(b));
  }
}

bool ValidUtf8(std::string_view line) {
  Utf8Check check;
  FeedUtf8Check(check, line);
  return check.Valid && check.Need == 0;
}

}  // namespace

bool DecodeDeckText(std::string_view bytes, std::string& utf8, DeckError& error) {
  utf8.clear();
  if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    utf8.reserve(bytes.size());
    AppendUtf16(bytes.substr(2), bytes[0] == '\xFE', utf8);
    return true;
  }
  if (bytes.find('\0') != std::string_view::npos) {
    error = {0, "not a text file (it holds a NUL byte)"};
    return false;
  }
  const bool bom = bytes.substr(0, 3) == "\xEF\xBB\xBF";
  if (bom) bytes.remove_prefix(3);
  utf8.reserve(bytes.size() + bytes.size() / 8);
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    end = end == std::string_view::npos ? bytes.size() : end + 1;
    std::string_view line = bytes.substr(pos, end - pos);
    if (bom) {
      // Malformed bytes of a file that says it is UTF-8 read as U+FFFD.
      for (size_t i = 0; i < line.size();) AppendUtf8(utf8, NextUtf8(line, i));
    } else {
      AppendLine(line, ValidUtf8(line), utf8);
    }
    pos = end;
  }
  return true;
}

// Not composed yet: the deck's text goes on as it came.
std::string ComposeDeckField(std::string utf8) { return utf8; }

namespace {

struct Header {
  std::optional<char> Separator;
  bool Html = false;
  std::vector<int> LeftOut;  // 1-based columns
};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  return out;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A "#key:value" line: the key of letters, digits, blanks and "_".
bool SplitHeader(std::string_view line, std::string& key, std::string_view& value) {
  if (line.empty() || line[0] != '#') return false;
  size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 1) return false;
  for (size_t i = 1; i < colon; ++i) {
    char c = line[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '_'))
      return false;
  }
  key = Lower(TrimBlanks(line.substr(1, colon - 1)));
  value = line.substr(colon + 1);
  return true;
}

bool ParseHeader(const std::string& key, std::string_view raw, Header& h, std::string& why) {
  const std::string value = Lower(TrimBlanks(raw));
  if (key == "separator") {
    if (value == "tab") h.Separator = '\t';
    else if (value == "comma") h.Separator = ',';
    else if (value == "semicolon") h.Separator = ';';
    else if (value == "pipe") h.Separator = '|';
    else if (value == "space") h.Separator = ' ';
    else if (value == "colon") h.Separator = ':';
    else if (raw.size() == 1 && raw[0] != '"' && raw[0] != '\r') h.Separator = raw[0];
    else if (value.size() == 1 && value[0] != '"') h.Separator = value[0];
    else {
      why = "unknown separator \"" + std::string(TrimBlanks(raw)) + "\"";
      return false;
    }
    return true;
  }
  if (key == "html") {
    if (value == "true") h.Html = true;
    else if (value == "false") h.Html = false;
    else {
      why = "#html: takes true or false";
      return false;
    }
    return true;
  }
  if (key == "guid column" || key == "notetype column" || key == "deck column" || key == "tags column") {
    int n = 0;
    bool ok = !value.empty() && value.size() <= 4;
    for (char c : value) ok = ok && c >= '0' && c <= '9';
    if (ok) n = std::stoi(value);
    if (!ok || n < 1) {
      why = "#" + key + ": takes a column number from 1 on";
      return false;
    }
    h.LeftOut.push_back(n);
    return true;
  }
  return true;  // other headers (#columns:, #deck:, #tags:, ...) tell nothing needed here
}

// The text from `pos` to the end of its line, without the line end.
std::string_view LineAt(std::string_view text, size_t pos) {
  size_t end = text.find_first_of("\r\n", pos);
  if (end == std::string_view::npos) end = text.size();
  return text.substr(pos, end - pos);
}

// Past the line end at `pos`, if there is one there; counts it.
bool SkipLineEnd(std::string_view text, size_t& pos, int32_t& line) {
  if (pos >= text.size()) return false;
  if (text[pos] == '\r') {
    ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  } else if (text[pos] == '\n') {
    ++pos;
  } else {
    return false;
  }
  ++line;
  return true;
}

bool IsBlankText(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t') return false;
  return true;
}

// Tabs and line breaks inside a field become blanks.
std::string Flatten(std::string s) {
  for (char& c : s)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return s;
}

}  // namespace

bool ReadDeck(std::string_view bytes, const std::function<void(const DeckRecord&)>& take, DeckError& error) {
  std::string decoded;
  if (!DecodeDeckText(bytes, decoded, error)) return false;
  std::string_view text = decoded;
  size_t pos = 0;
  int32_t line = 1;

  Header header;
  while (pos < text.size() && text[pos] == '#') {
    std::string key;
    std::string_view value;
    std::string_view l = LineAt(text, pos);
    if (!SplitHeader(l, key, value)) break;
    std::string why;
    if (!ParseHeader(key, value, header, why)) {
      error = {line, why};
      return false;
    }
    pos += l.size();
    SkipLineEnd(text, pos, line);
  }
  if (!header.Separator) {
    // From the first line that holds anything.
    size_t look = pos;
    while (look < text.size() && IsBlankText(LineAt(text, look))) {
      look += LineAt(text, look).size();
      int32_t ignored = 0;
      if (!SkipLineEnd(text, look, ignored)) break;
    }
    std::string_view first = LineAt(text, look);
    header.Separator = first.find('\t') != std::string_view::npos   ? '\t'
                       : first.find(';') != std::string_view::npos ? ';'
                                                                   : ',';
  }
  const char sep = *header.Separator;
  std::sort(header.LeftOut.begin(), header.LeftOut.end());
  header.LeftOut.erase(std::unique(header.LeftOut.begin(), header.LeftOut.end()), header.LeftOut.end());

  std::vector<std::string> fields;
  DeckRecord rec;
  while (pos < text.size()) {
    const int32_t start = line;
    fields.clear();
    fields.emplace_back();
    // One record: fields up to a line end outside quotes.
    bool atFieldStart = true;
    while (pos < text.size()) {
      char c = text[pos];
      if (atFieldStart && c == '"') {
        atFieldStart = false;
        const int32_t opened = line;
        ++pos;
        for (;;) {
          if (pos >= text.size()) {
            error = {opened, "a quoted field is not closed"};
            return false;
          }
          char q = text[pos];
          if (q == '"') {
            if (pos + 1 < text.size() && text[pos + 1] == '"') {
              fields.back() += '"';
              pos += 2;
              continue;
            }
            ++pos;
            break;
          }
          if (q == '\r' || q == '\n') {
            SkipLineEnd(text, pos, line);
            fields.back() += ' ';
            continue;
          }
          fields.back() += q;
          ++pos;
        }
        continue;
      }
      if (c == sep) {
        fields.emplace_back();
        atFieldStart = true;
        ++pos;
        continue;
      }
      if (c == '\r' || c == '\n') break;
      // Text after a closing quote is kept, as most readers of CSV do.
      fields.back() += c;
      atFieldStart = false;
      ++pos;
    }
    SkipLineEnd(text, pos, line);
    if (fields.size() == 1 && IsBlankText(fields[0])) continue;  // an empty line

    // The named columns go before the word and translations are taken.
    if (!header.LeftOut.empty()) {
      for (auto it = header.LeftOut.rbegin(); it != header.LeftOut.rend(); ++it)
        if (static_cast<size_t>(*it) <= fields.size()) fields.erase(fields.begin() + (*it - 1));
    }
    if (fields.size() < 2) {
      error = {start, "fewer than two fields (a word side and a translations side are needed)"};
      return false;
    }
    const size_t kept = std::min<size_t>(fields.size(), 3);
    for (size_t i = 0; i < kept; ++i) {
      if (header.Html) fields[i] = HtmlToText(fields[i]);
      fields[i] = Flatten(std::move(fields[i]));
    }
    rec.Line = start;
    rec.Word = ComposeDeckField(std::move(fields[0]));
    rec.Translations = ComposeDeckField(std::move(fields[1]));
    if (IsBlankText(rec.Word)) {
      error = {start, "the word side is empty"};
      return false;
    }
    rec.Hits.reset();
    if (fields.size() >= 3) {
      std::string_view h = TrimBlanks(fields[2]);
      if (!h.empty()) {
        bool digits = h.size() <= 2;
        for (char c : h) digits = digits && c >= '0' && c <= '9';
        int n = digits ? std::stoi(std::string(h)) : -1;
        if (n < 0 || n > 13) {
          error = {start, "hits must be a number from 0 to 13, not \"" + std::string(h) + "\""};
          return false;
        }
        rec.Hits = static_cast<uint8_t>(n);
      }
    }
    take(rec);
  }
  return true;
}

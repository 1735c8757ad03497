#include "text/deck.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "platform/cp850.h"
#include "platform/unicode.h"
#include "text/ascii_runs.h"
#include "text/codepage.h"
#include "text/html_fields.h"
#include "text/html_text.h"
#include "text/new_vocab_text.h"
#include "text/text_decoder.h"

std::string DeckMessage(std::string_view file, const DeckError& error) {
  std::string text(file);
  if (error.Line > 0) text.append(":").append(std::to_string(error.Line));
  text.append(": ").append(error.Why);
  return text;
}

namespace {

// Valid UTF-8; runs of ASCII, the common case, eight bytes at a time.
bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    uint64_t word;
    if (i + 8 <= s.size()) {
      std::memcpy(&word, s.data() + i, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    if (static_cast<uint8_t>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    // A non-ASCII sequence: checked by the one rule of UTF-8 the program has.
    size_t end = i + 1;
    while (end < s.size() && end < i + 4 && (static_cast<uint8_t>(s[end]) & 0xC0) == 0x80) ++end;
    Utf8Check check;
    FeedUtf8Check(check, s.substr(i, end - i));
    if (!check.Valid || check.Need != 0) return false;
    i = end;
  }
  return true;
}

}  // namespace

bool DecodeDeckText(std::string_view bytes, std::string& utf8, DeckError& error) {
  std::string_view text;
  if (!DecodeDeckText(bytes, utf8, text, error)) return false;
  if (text.data() != utf8.data()) utf8.assign(text);
  return true;
}

bool DecodeDeckText(std::string_view bytes, std::string& storage, std::string_view& text, DeckError& error) {
  storage.clear();
  // Valid UTF-8 throughout, as most files are: read where it lies, up to a
  // Ctrl-Z, as the decoder would have it. A NUL or a UTF-16 mark needs the
  // decoder, which knows UTF-16 and UTF-32.
  const bool bytesOnly = !bytes.starts_with("\xFF\xFE") && !bytes.starts_with("\xFE\xFF") &&
                     bytes.find('\0') == std::string_view::npos;
  if (bytesOnly) {
    std::string_view plain = bytes;
    if (plain.starts_with("\xEF\xBB\xBF")) plain.remove_prefix(3);
    plain = plain.substr(0, plain.find('\x1A'));
    if (ValidUtf8(plain)) {
      text = plain;
      return true;
    }
  }
  // As ZVNUEVO.TXT is read, but with its lines whole: a deck's line holds
  // several fields.
  constexpr size_t Whole = static_cast<size_t>(-1);
  constexpr size_t Piece = size_t{64} * 1024;
  TextDecoder decoder(Whole, Whole);
  storage.reserve(bytes.size() + bytes.size() / 8);
  DecodedLine line;
  auto take = [&] {
    while (decoder.Next(line)) {
      if (line.Utf8) {
        storage += line.Bytes;
      } else {
        for (char c : line.Bytes) {
          const uint8_t b = static_cast<uint8_t>(c);
          if (b < 0x80) storage += c;
          else AppendUtf8(storage, Windows1252ToUnicode(b));
        }
      }
      storage += '\n';
    }
  };
  for (size_t at = 0; at < bytes.size(); at += Piece) {
    decoder.Feed(bytes.substr(at, Piece));
    take();
  }
  decoder.Finish();
  take();
  if (!decoder.Wide() && storage.find('\0') != std::string::npos) {
    error = {0, "not a text file (it holds a NUL byte)"};
    return false;
  }
  text = storage;
  return true;
}

// Text that holds nothing from U+0300 on (no lead byte from 0xCC on) is in
// NFC already: nothing below composes or decomposes.
void ComposeDeckField(std::string& utf8) {
  if (std::none_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<uint8_t>(c) >= 0xCC; })) return;
  std::u32string chars;
  chars.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) chars.push_back(NextUtf8(utf8, i));
  utf8.clear();
  for (char32_t ch : unicode::Compose(chars)) AppendUtf8(utf8, ch);
}

namespace {

constexpr size_t EntryChars = 255;  // word side, " > ", translations side

struct Header {
  std::optional<char> Separator;
  bool Html = false;
  std::vector<int> LeftOut;  // 1-based columns
  std::string_view Columns;  // the names of a "#columns:" line, as written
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
  if (key == "columns") {
    h.Columns = raw;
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
  return true;  // other headers (#deck:, #tags:, ...) tell nothing needed here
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

// The separator of a deck without "#separator:": a tab, else ';', else ','
// as the first record holds one outside quotes (a quoted field may run on
// over line ends).
char GuessSeparator(std::string_view text, size_t pos) {
  bool semicolon = false, quoted = false;
  for (bool atFieldStart = true; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (quoted) {
      if (c == '"') {
        if (pos + 1 < text.size() && text[pos + 1] == '"') ++pos;
        else quoted = false;
      }
      continue;
    }
    if (c == '\r' || c == '\n') break;
    if (c == '"' && atFieldStart) {
      quoted = true;
      continue;
    }
    if (c == '\t') return '\t';
    semicolon = semicolon || c == ';';
    // A field may begin after either separator: both are still in the running.
    atFieldStart = c == ';' || c == ',';
  }
  return semicolon ? ';' : ',';
}

bool IsBlankText(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t') return false;
  return true;
}

// Tabs, line breaks and no-break spaces inside a field become blanks, so
// that a side of blanks alone is empty.
void Flatten(std::string& s) {
  // In place, one pass: a no-break space's two bytes become one.
  size_t out = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\t' || c == '\n' || c == '\r') {
      c = ' ';
    } else if (c == '\xC2' && i + 1 < s.size() && s[i + 1] == '\xA0') {
      c = ' ';
      ++i;
    }
    s[out++] = c;
  }
  s.resize(out);
}

// Characters, not bytes, of valid UTF-8 without blanks at either end: each
// becomes one byte of the entry.
size_t TrimmedChars(std::string_view utf8) {
  utf8 = TrimBlanks(utf8);
  return static_cast<size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
}

// Hits 0 to 13; none for anything else.
std::optional<uint8_t> ParseHits(std::string_view h) {
  int n = -1;
  const auto [end, ec] = std::from_chars(h.data(), h.data() + h.size(), n);
  if (ec != std::errc() || end != h.data() + h.size() || n < 0 || n > 13) return std::nullopt;
  return static_cast<uint8_t>(n);
}

}  // namespace

bool ReadDeck(std::string_view bytes, const std::function<void(const DeckRecord&)>& take, DeckError& error) {
  std::string decoded;
  std::string_view text;
  if (!DecodeDeckText(bytes, decoded, text, error)) return false;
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
    header.Separator = GuessSeparator(text, look);
  }
  const char sep = *header.Separator;
  std::sort(header.LeftOut.begin(), header.LeftOut.end());
  header.LeftOut.erase(std::unique(header.LeftOut.begin(), header.LeftOut.end()), header.LeftOut.end());

  // Kept from record to record, so that their storage is reused.
  std::vector<std::string> fields;
  // Whether a field was written in quotes: "" is a side left empty on purpose.
  std::vector<char> quoted;
  size_t nfields = 0;
  auto newField = [&] {
    if (nfields == fields.size()) {
      fields.emplace_back();
      quoted.push_back(0);
    }
    quoted[nfields] = 0;
    fields[nfields++].clear();
  };
  // The names of "#columns:", split as the records are, for the header row.
  std::vector<std::string_view> columnNames;
  for (std::string_view rest = header.Columns; !header.Columns.empty();) {
    const size_t at = rest.find(sep);
    columnNames.push_back(TrimBlanks(rest.substr(0, at)));
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + 1);
  }
  // A first record whose hits are no number is a header row when the next
  // record's are one: its refusal waits for that record.
  bool first = true;
  std::optional<DeckError> headerRow;
  DeckRecord rec;
  while (pos < text.size()) {
    const int32_t start = line;
    nfields = 0;
    newField();
    // One record: fields up to a line end outside quotes.
    bool atFieldStart = true;
    while (pos < text.size()) {
      char c = text[pos];
      if (atFieldStart && c == '"') {
        atFieldStart = false;
        quoted[nfields - 1] = 1;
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
              fields[nfields - 1] += '"';
              pos += 2;
              continue;
            }
            ++pos;
            break;
          }
          if (q == '\r' || q == '\n') {
            SkipLineEnd(text, pos, line);
            fields[nfields - 1] += ' ';
            continue;
          }
          const size_t run = ascii_runs::FindAny3(text, pos, '"', '\r', '\n');
          fields[nfields - 1].append(text.substr(pos, run - pos));
          pos = run;
        }
        continue;
      }
      if (c == sep) {
        newField();
        atFieldStart = true;
        ++pos;
        continue;
      }
      if (c == '\r' || c == '\n') break;
      // Text after a closing quote is kept, as most readers of CSV do.
      const size_t run = ascii_runs::FindAny3(text, pos, sep, '\r', '\n');
      fields[nfields - 1].append(text.substr(pos, run - pos));
      atFieldStart = false;
      pos = run;
    }
    SkipLineEnd(text, pos, line);
    if (nfields == 1 && IsBlankText(fields[0])) continue;  // an empty line
    const bool atFirst = first;
    first = false;
    if (atFirst && !columnNames.empty() && nfields == columnNames.size() &&
        std::equal(columnNames.begin(), columnNames.end(), fields.begin(),
                   [](std::string_view name, const std::string& field) { return name == TrimBlanks(field); }))
      continue;

    // The named columns go before the word and translations are taken.
    for (auto it = header.LeftOut.rbegin(); it != header.LeftOut.rend(); ++it) {
      const auto k = static_cast<std::ptrdiff_t>(*it - 1);
      const auto end = static_cast<std::ptrdiff_t>(nfields);
      if (k >= end) continue;
      std::rotate(fields.begin() + k, fields.begin() + k + 1, fields.begin() + end);
      std::rotate(quoted.begin() + k, quoted.begin() + k + 1, quoted.begin() + end);
      --nfields;
    }
    if (nfields < 2) {
      error = headerRow ? *headerRow : DeckError{start, "fewer than two fields (a word side and a translations side are needed)"};
      return false;
    }
    const size_t kept = std::min<size_t>(nfields, 3);
    // A field of printable ASCII alone, as most are, holds no NUL, nothing
    // to flatten or compose, and as many characters as bytes.
    bool plain[3] = {};
    for (size_t i = 0; i < nfields; ++i) {
      const bool printable = ascii_runs::Printable(fields[i]);
      if (i < kept) plain[i] = printable;
      if (!printable && fields[i].find('\0') != std::string::npos) {
        error = headerRow ? *headerRow : DeckError{start, "a NUL character, which no entry can hold"};
        return false;
      }
    }
    for (size_t i = 0; i < kept; ++i) {
      if (header.Html) {
        fields[i] = HtmlFieldText(fields[i]);
        plain[i] = ascii_runs::Printable(fields[i]);
      }
      if (!plain[i]) Flatten(fields[i]);
    }
    rec.Line = start;
    // Copied into storage that is reused: cheaper than a swap of two strings.
    rec.Word.assign(fields[0]);
    rec.Translations.assign(fields[1]);
    if (!plain[0]) ComposeDeckField(rec.Word);
    if (!plain[1]) ComposeDeckField(rec.Translations);
    // The hits first: a first record whose hits are no number at all may be
    // a header row, which the next record decides.
    rec.Hits.reset();
    if (nfields >= 3) {
      std::string_view h = TrimBlanks(fields[2]);
      if (!h.empty()) {
        rec.Hits = ParseHits(h);
        if (!rec.Hits) {
          DeckError bad{start, "hits must be a number from 0 to 13, not \"" + std::string(h) + "\""};
          if (atFirst && !std::all_of(h.begin(), h.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            headerRow = std::move(bad);
            continue;
          }
          error = headerRow ? *headerRow : bad;
          return false;
        }
      }
    }
    auto refuse = [&](const std::string& why) {
      error = headerRow ? *headerRow : DeckError{start, why};
      return false;
    };
    // A blank side only in quotes ("", as the export writes one): an empty
    // field is more often a slip.
    if (IsBlankText(rec.Word) && !quoted[0]) return refuse("the word side is empty");
    if (IsBlankText(rec.Translations) && !quoted[1]) return refuse("the translations side is empty");
    // The first ">" of an entry parts its sides: one in the word would move it.
    if (rec.Word.find('>') != std::string::npos) return refuse("the word side holds \">\", which parts an entry's sides");
    const size_t wordChars = plain[0] ? TrimBlanks(rec.Word).size() : TrimmedChars(rec.Word);
    const size_t translationChars = plain[1] ? TrimBlanks(rec.Translations).size() : TrimmedChars(rec.Translations);
    if (const size_t n = wordChars + 3 + translationChars; n > EntryChars)
      return refuse("the entry would be " + std::to_string(n) + " characters long; at most " +
                    std::to_string(EntryChars) + " fit");
    if (headerRow && !rec.Hits) {
      error = *headerRow;
      return false;
    }
    headerRow.reset();
    take(rec);
  }
  if (headerRow) {
    error = *headerRow;
    return false;
  }
  return true;
}

#include "text/html_fields.h"

#include <algorithm>

#include "text/html_text.h"

namespace {

// Stands for a boundary while HtmlToText does the rest; a control character
// no field holds (flashcard programs keep fields apart with it).
constexpr char Boundary = '\x1F';

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }

// Whether the tag at s[pos] == '<' is <br>, <div>, <p> or <li>, opening or
// closing, with `end` just past its '>'.
bool IsBoundaryTag(std::string_view s, size_t pos, size_t& end) {
  size_t i = pos + 1;
  if (i < s.size() && s[i] == '/') ++i;
  const size_t first = i;
  while (i < s.size() && (IsAsciiLetter(s[i]) || (s[i] >= '0' && s[i] <= '9'))) ++i;
  std::string name;
  for (size_t k = first; k < i; ++k) name += Lower(s[k]);
  if (name != "br" && name != "div" && name != "p" && name != "li") return false;
  if (i < s.size() && s[i] != '>' && s[i] != '/' && s[i] != ' ' && s[i] != '\t' && s[i] != '\n' && s[i] != '\r')
    return false;
  const size_t close = s.find('>', i);
  if (close == std::string_view::npos) return false;
  end = close + 1;
  return true;
}

// A media reference at s[pos] == '[': "[sound:NAME]" or "[anki:...]", with
// `end` just past its ']'.
bool IsMediaReference(std::string_view s, size_t pos, size_t& end) {
  const std::string_view rest = s.substr(pos);
  if (!rest.starts_with("[sound:") && !rest.starts_with("[anki:") && !rest.starts_with("[/anki:")) return false;
  const size_t close = rest.find(']');
  if (close == std::string_view::npos) return false;
  end = pos + close + 1;
  return true;
}

// The first of the characters `any` from `pos` on, or npos: a plain loop,
// where find_first_of calls memchr for every character.
size_t FindAny(std::string_view s, size_t pos, std::string_view any) {
  for (; pos < s.size(); ++pos)
    for (char c : any)
      if (s[pos] == c) return pos;
  return std::string_view::npos;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// An item that holds a blank is a sentence: its one closing sign goes.
std::string_view WithoutSentenceEnd(std::string_view item) {
  item = TrimBlanks(item);
  if (item.find(' ') != std::string_view::npos && !item.empty() &&
      (item.back() == '.' || item.back() == '!' || item.back() == '?')) {
    item.remove_suffix(1);
    item = TrimBlanks(item);
  }
  return item;
}

}  // namespace

std::string WithoutSentenceEnds(std::string_view side) {
  if (FindAny(side, 0, ".!?") == std::string_view::npos) return std::string(TrimBlanks(side));
  std::string out;
  out.reserve(side.size());
  size_t start = 0;
  for (;;) {
    const size_t sep = FindAny(side, start, ",;");
    const std::string_view item = side.substr(start, sep == std::string_view::npos ? side.npos : sep - start);
    // The blank after a separator stays where it was.
    const size_t lead = item.find_first_not_of(' ');
    if (lead != std::string_view::npos && lead > 0) out.append(item.substr(0, lead));
    out.append(WithoutSentenceEnd(item));
    if (sep == std::string_view::npos) break;
    out += side[sep];
    start = sep + 1;
  }
  return std::string(TrimBlanks(out));
}

std::string HtmlFieldText(std::string_view s) {
  // No tag and no media reference: nothing to mark.
  if (FindAny(s, 0, "<[") == std::string_view::npos) return WithoutSentenceEnds(HtmlToText(s));
  std::string marked;
  marked.reserve(s.size() + 16);
  for (size_t pos = 0; pos < s.size();) {
    size_t end = 0;
    if (s[pos] != '<' && s[pos] != '[') {
      const size_t next = std::min(FindAny(s, pos, "<["), s.size());
      marked.append(s.substr(pos, next - pos));
      pos = next;
    } else if (s[pos] == '<' && IsBoundaryTag(s, pos, end)) {
      marked += ' ';
      marked += Boundary;
      marked += ' ';
      pos = end;
    } else if (s[pos] == '[' && IsMediaReference(s, pos, end)) {
      marked += ' ';
      pos = end;
    } else {
      marked += s[pos++];
    }
  }
  const std::string text = HtmlToText(marked);
  if (text.find(Boundary) == std::string::npos) return WithoutSentenceEnds(text);
  // The pieces between boundaries, empty ones left out, as items.
  std::string joined;
  size_t start = 0;
  for (;;) {
    const size_t b = text.find(Boundary, start);
    const std::string_view piece = TrimBlanks(std::string_view(text).substr(start, b == std::string::npos ? text.npos : b - start));
    if (!piece.empty()) {
      // A piece that ends in a separator already is followed by a blank alone.
      if (!joined.empty()) joined += joined.back() == ',' || joined.back() == ';' ? " " : ", ";
      joined.append(piece);
    }
    if (b == std::string::npos) break;
    start = b + 1;
  }
  return WithoutSentenceEnds(joined);
}

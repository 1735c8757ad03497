/*
 * Sorts a file name into a deck format by its ending and splits a two-field choice at its comma;
 * plain string work that opens no file.
 */
#include "formats/deck_formats.h"

namespace {

// The ending must be given in lower case, since only the letters of s are folded.
bool EndsWithNoCase(std::string_view s, std::string_view end) {
  if (s.size() < end.size()) return false;
  s = s.substr(s.size() - end.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
    if (c != end[i]) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

DeckFormat DeckFormatOf(std::string_view file) {
  if (EndsWithNoCase(file, ".apkg") || EndsWithNoCase(file, ".colpkg")) return DeckFormat::Package;
  if (EndsWithNoCase(file, ".kvtml")) return DeckFormat::Kvtml;
  return DeckFormat::Text;
}

bool ReadFieldChoice(std::string_view value, FieldChoice& out) {
  const size_t comma = value.find(',');
  // Exactly one comma is accepted: "A" and "A,B,C" both fail, and out is left as it was.
  if (comma == std::string_view::npos || value.find(',', comma + 1) != std::string_view::npos) return false;
  const std::string_view a = Trim(value.substr(0, comma)), b = Trim(value.substr(comma + 1));
  if (a.empty() || b.empty()) return false;
  out.Word = a;
  out.Translations = b;
  return true;
}

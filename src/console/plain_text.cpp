#include "console/plain_text.h"

#include <cstdint>
#include <optional>
#include <string>

#include "console/answer_line.h"
#include "platform/cp850.h"
#include "platform/unicode.h"
#include "text/codepage.h"

namespace plain {

namespace {

bool IsCombiningMark(char32_t ch) { return ch >= 0x300 && ch <= 0x36F; }

// Characters of code page 850 that no decomposition brings to ASCII.
struct Spelt {
  char32_t Ch;
  const char* Ascii;
};
constexpr Spelt SpeltOut[] = {
    {U'ß', "ss"}, {U'æ', "ae"}, {U'Æ', "AE"}, {U'ø', "o"},  {U'Ø', "O"},  {U'¿', "?"},  {U'¡', "!"},
    {U'«', "<<"}, {U'»', ">>"}, {U'×', "x"},  {U'÷', "/"},  {U'±', "+-"}, {U'·', "."},  {U'¦', "|"},
    {U'¬', "-"},  {U'ı', "i"},  {U'ð', "d"},  {U'Ð', "D"},  {U'þ', "th"}, {U'Þ', "Th"}, {U'¤', "?"},
    {U'\u2044', "/"},  // the fraction slash of ½, ¼, ¾
};

// The letters of `ch`'s compatibility decomposition, its accents dropped;
// empty when a part of it has no ASCII form.
std::string Decomposed(char32_t ch) {
  std::string out;
  const char32_t one[1] = {ch};
  for (char32_t part : unicode::DecomposeCompatible(std::u32string_view(one, 1))) {
    if (IsCombiningMark(part)) continue;
    if (part >= 0x20 && part < 0x7F) {
      out.push_back(static_cast<char>(part));
      continue;
    }
    const Spelt* spelt = nullptr;
    for (const Spelt& s : SpeltOut)
      if (s.Ch == part) spelt = &s;
    if (spelt == nullptr) return {};
    out += spelt->Ascii;
  }
  return out;
}

bool IsCommandName(std::string_view typed, std::string_view name) {
  if (typed.size() != name.size()) return false;
  for (size_t i = 0; i < typed.size(); ++i) {
    char c = typed[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != name[i]) return false;
  }
  return true;
}

struct CommandName {
  std::string_view Name;
  Said::Kind What;
  uint8_t Code;
};
constexpr CommandName Commands[] = {
    {"nuevo", Said::Kind::Command, CmdNew},       {"reiniciar", Said::Kind::Command, CmdImport},
    {"imprimir", Said::Kind::Command, CmdPrint},  {"eliminar", Said::Kind::Command, CmdDelete},
    {"salir", Said::Kind::Command, CmdQuit},      {"ayuda", Said::Kind::Help, 0},
};

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string LookAlike(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return std::string(1, static_cast<char>(ch));
  for (const Spelt& s : SpeltOut)
    if (s.Ch == ch) return s.Ascii;
  std::string out = Decomposed(ch);
  return out.empty() ? "?" : out;
}

std::string LocaleText(std::string_view cp850, lines::Encoding encoding) {
  std::string out;
  out.reserve(cp850.size() + cp850.size() / 4);
  for (char byte : cp850) {
    // The screen's own rule: no control character, a blank for byte 0.
    const char32_t ch = Cp850DisplayChar(static_cast<uint8_t>(byte));
    if (encoding == lines::Encoding::Utf8)
      AppendUtf8(out, ch);
    else
      out += LookAlike(ch);
  }
  return out;
}

ShortText TypedText(std::string_view line, size_t width) {
  std::u32string chars;
  bool utf8 = true;
  for (size_t pos = 0; pos < line.size();) {
    const size_t at = pos;
    const char32_t ch = NextUtf8(line, pos);
    if (ch == 0xFFFD && pos == at + 1) utf8 = false;  // a malformed byte, not the character itself
    chars.push_back(ch);
  }
  // A line that is no UTF-8 came from a terminal or a file in a single-byte
  // character set: read as Windows-1252, as the program's text files are.
  if (!utf8) {
    chars.clear();
    for (char byte : line) chars.push_back(Windows1252ToUnicode(static_cast<uint8_t>(byte)));
  }
  std::erase_if(chars, [](char32_t ch) { return ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0) || ch == 0xFFFD; });
  ShortText text;
  for (char32_t ch : unicode::Compose(chars)) {
    if (text.Length() >= width) break;
    if (std::optional<uint8_t> byte = UnicodeToCp850(ch); byte && *byte >= 0x20) text.PushBack(*byte);
  }
  return text;
}

Said ReadSaid(std::string_view line) {
  if (line.empty() || line.front() != ':') return Said{Said::Kind::Answer, line};
  if (line.size() >= 2 && line[1] == ':') return Said{Said::Kind::Answer, line.substr(1)};
  const std::string_view name = TrimBlanks(line.substr(1));
  for (const CommandName& c : Commands)
    if (IsCommandName(name, c.Name)) return Said{c.What, line, c.Code};
  return Said{Said::Kind::Unknown, line};
}

}  // namespace plain

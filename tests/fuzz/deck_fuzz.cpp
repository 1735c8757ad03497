// Decks as --import reads them, and the HTML decoder of their fields: no
// input may make an entry whose sides are not the ones the deck wrote.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/cp850.h"
#include "text/deck.h"
#include "text/html_text.h"
#include "text/new_vocab_text.h"

namespace {

bool ValidUtf8(std::string_view s) {
  for (size_t pos = 0; pos < s.size();) {
    const size_t at = pos;
    if (NextUtf8(s, pos) == 0xFFFD && s.substr(at, pos - at) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

size_t Chars(std::string_view utf8) {
  size_t n = 0;
  for (char c : utf8) n += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  return n;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

void CheckHtml(std::string_view in) {
  const std::string text = HtmlToText(in);
  if (ValidUtf8(in)) FUZZ_CHECK(ValidUtf8(text));
  // Blanks made one space, none at either end, no no-break space left.
  FUZZ_CHECK(text.empty() || (text.front() != ' ' && text.back() != ' '));
  FUZZ_CHECK(text.find("  ") == std::string::npos);
  FUZZ_CHECK(text.find("\xC2\xA0") == std::string::npos);
  FUZZ_CHECK(text.find_first_of("\t\r\n\f") == std::string::npos);
  if (ValidUtf8(in)) FUZZ_CHECK(ValidUtf8(DecodeCharacterReferences(in)));
}

void CheckRecord(const DeckRecord& r, int32_t& lastLine) {
  FUZZ_CHECK(r.Line > lastLine);
  lastLine = r.Line;
  for (const std::string* side : {&r.Word, &r.Translations}) {
    FUZZ_CHECK(ValidUtf8(*side));
    FUZZ_CHECK(side->find_first_of(std::string_view("\0\t\r\n", 4)) == std::string::npos);
    FUZZ_CHECK(side->find("\xC2\xA0") == std::string::npos);
  }
  FUZZ_CHECK(r.Word.find('>') == std::string::npos);
  FUZZ_CHECK(!r.Hits || *r.Hits <= 13);
  const size_t word = Chars(Trimmed(r.Word)), translations = Chars(Trimmed(r.Translations));
  FUZZ_CHECK(word + 3 + translations <= ShortText::MaxLength);
  // The entry holds no NUL, and its first '>' is the one put between the
  // sides: nothing in them reads as another.
  ShortText line;
  EntryLineFromUtf8(r.Word, r.Translations, line);
  FUZZ_CHECK(line.View().find('\0') == std::string_view::npos);
  FUZZ_CHECK(line.Find(">") != std::string_view::npos && line.Find(">") <= word + 1);
  FUZZ_CHECK(line.Sub(0, line.Find(">")).View().find('>') == std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckHtml(bytes);
  int32_t lastLine = 0;
  DeckError error;
  const bool ok = ReadDeck(bytes, [&](const DeckRecord& r) { CheckRecord(r, lastLine); }, error);
  if (!ok) {
    FUZZ_CHECK(!error.Why.empty());
    FUZZ_CHECK(error.Line >= 0);
  }
  // The same deck read as HTML: the decoded fields obey the same rules.
  const std::string html = std::string("#html:true\n").append(bytes);
  lastLine = 1;
  ReadDeck(html, [&](const DeckRecord& r) { CheckRecord(r, lastLine); }, error);
  return 0;
}

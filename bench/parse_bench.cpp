// Times the parsers of outside text over hostile fields of 1, 2 and 4 MB:
// each row should take about twice as long as the one before, never four
// times. Prints one line a row: "case MB seconds".   parse_bench [REPS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "text/deck.h"
#include "text/html_text.h"
#include "text/new_vocab_text.h"
#include "text/text_decoder.h"

namespace {

// Appends whole pieces until at least `bytes` are there, so the last one may overshoot: 1 MB of a
// 3-byte piece takes 349526 copies, 1048578 bytes. The reserve leaves room for that. `piece` must
// not be empty, or the loop would never end.
std::string Repeat(const std::string& piece, size_t bytes) {
  std::string out;
  out.reserve(bytes + piece.size());
  while (out.size() < bytes) out += piece;
  return out;
}

// One deck of a header and one record whose word side is `field`.
std::string Deck(const std::string& header, const std::string& field) { return std::string(header).append(field).append("\tx\n"); }

// Gives the median, so that one slow run does not distort the row: of 3 times it takes index 1, of
// 4 the upper middle one at index 2.
double Seconds(const std::function<void()>& run, int reps) {
  std::vector<double> times;
  for (int i = 0; i < reps; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The texts are meant to hold one record at most, so a second one means the field was split and
// the time would be for other work: the run then aborts.
void ReadWhole(const std::string& deck) {
  DeckError error;
  size_t n = 0;
  ReadDeck(deck, [&](const DeckRecord&) { ++n; }, error);
  if (n > 1) std::abort();
}

// Decoding and converting are timed together, line by line; the run aborts if a converted text is
// longer than a ShortText may be.
void ReadNewVocab(const std::string& text) {
  for (const DecodedLine& l : DecodeText(text, NewVocabLineBytes))
    if (ConvertNewVocabLine(l.Bytes, l.Utf8).Text.Length() > ShortText::MaxLength) std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  const int reps = argc > 1 ? std::atoi(argv[1]) : 3;
  struct Case {
    const char* name;
    std::function<void(size_t)> run;
  };
  // The UTF-16 row passes the length 8 with its piece because the literal holds zero bytes:
  // without it the string would end after the "a".
  const Case cases[] = {
      {"deck-plain-field", [](size_t b) { ReadWhole(Deck("", Repeat("palabra ", b))); }},
      {"deck-html-many-<a", [](size_t b) { ReadWhole(Deck("#html:true\n", Repeat("<a", b))); }},
      {"deck-html-open-comments", [](size_t b) { ReadWhole(Deck("#html:true\n", Repeat("<!--", b))); }},
      {"deck-html-references", [](size_t b) { ReadWhole(Deck("#html:true\n", Repeat("&amp&#x1&notin", b))); }},
      {"deck-open-quote", [](size_t b) { ReadWhole(std::string(1, '"').append(Repeat("a;", b))); }},
      {"deck-windows-1252", [](size_t b) { ReadWhole(Deck("", Repeat("ni\xF1o ", b))); }},
      {"deck-decomposed", [](size_t b) { ReadWhole(Deck("", Repeat("e\xCC\x81", b))); }},
      {"deck-no-break-spaces", [](size_t b) { ReadWhole(Deck("", "a" + Repeat("\xC2\xA0", b))); }},
      {"html-many-<a", [](size_t b) { (void)HtmlToText(Repeat("<a", b)); }},
      {"new-vocab-one-line", [](size_t b) { ReadNewVocab(Repeat("a > b ", b)); }},
      {"new-vocab-utf16", [](size_t b) { ReadNewVocab(std::string("\xFF\xFE").append(Repeat(std::string("a\0>\0\r\0\n\0", 8), b))); }},
  };
  std::printf("%-26s %4s %10s\n", "case", "MB", "seconds");
  for (const Case& c : cases)
    for (const size_t mb : {size_t{1}, size_t{2}, size_t{4}}) {
      const size_t bytes = mb << 20;
      // Each case builds its text inside the timed call, so that cost, linear in the size, is part
      // of the figure.
      std::printf("%-26s %4zu %10.4f\n", c.name, mb, Seconds([&] { c.run(bytes); }, reps));
    }
  return 0;
}

// libFuzzer target for the import journal's parser. Invariants: bytes it
// accepts are exactly the text JournalText writes for what it read; with one
// byte of the checksum changed they are refused; a journal is of one form
// (decks, or a count and digest); and any journal written, of either form,
// reads back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "store/journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto j = ParseJournal(bytes)) {
    if (JournalText(*j) != bytes) std::abort();
    if (j->Length < 0 || j->Records < 0) std::abort();
    if (!j->Decks.empty() && (j->Records != 0 || j->Digest != 0)) std::abort();
    for (const std::string& deck : j->Decks)
      if (!JournalDeckName(deck)) std::abort();
    // The last hex digit of the check, changed to another hex digit.
    std::string bad(bytes);
    char& digit = bad[bad.size() - 2];
    digit = digit == '0' ? '1' : '0';
    if (ParseJournal(bad)) std::abort();
  }
  if (size >= 24) {
    ImportJournalText j;
    uint64_t v[3];
    std::memcpy(v, data, sizeof v);
    j.Length = static_cast<int64_t>(v[0] % 1000000000000000000ULL);
    j.Records = static_cast<int64_t>(v[1] % 1000000000000000000ULL);
    j.Digest = v[2];
    auto back = ParseJournal(JournalText(j));
    if (!back || !(*back == j)) std::abort();
    // The bytes after the numbers as deck names, split at each LF; what may
    // not stand in a name is left out.
    ImportJournalText d;
    d.Length = j.Length;
    std::string name;
    for (size_t k = 24; k <= size; ++k) {
      if (k == size || data[k] == '\n') {
        if (!name.empty()) d.Decks.push_back(name);
        name.clear();
      } else if (data[k] != '\r' && data[k] != '\0') {
        name += static_cast<char>(data[k]);
      }
    }
    if (!d.Decks.empty()) {
      back = ParseJournal(JournalText(d));
      if (!back || !(*back == d)) std::abort();
    }
  }
  return 0;
}

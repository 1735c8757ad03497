// libFuzzer target for the import journal's parser. Invariants: bytes it
// accepts are exactly the text JournalText writes for what it read; with one
// byte of the checksum changed they are refused; and any journal written
// reads back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "store/journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto j = ParseJournal(bytes)) {
    if (JournalText(*j) != bytes) std::abort();
    if (j->Length < 0 || j->Records < 0) std::abort();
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
  }
  return 0;
}

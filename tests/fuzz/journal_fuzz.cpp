// libFuzzer target for the import journal's parser. Invariants: bytes it
// accepts begin with exactly the text JournalText writes for what it read,
// followed by the second part exactly when it says all entries are in; with
// one byte of the first part's checksum changed they are refused; and any
// journal written reads back as itself.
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
    const std::string first = JournalText(*j);
    if (bytes.substr(0, first.size()) != first) std::abort();
    if (j->AllIn != (bytes.substr(first.size()) == JournalAllInText(first, j->NewVocabDigest))) std::abort();
    if (j->Length < 0 || j->First.size() != JournalRecordBytes) std::abort();
    // The last hex digit of the first part's check, changed to another.
    std::string bad(bytes);
    char& digit = bad[first.size() - 2];
    digit = digit == '0' ? '1' : '0';
    if (ParseJournal(bad)) std::abort();
  }
  if (size >= 16 + JournalRecordBytes) {
    ImportJournalText j;
    uint64_t v[2];
    std::memcpy(v, data, sizeof v);
    j.Length = static_cast<int64_t>(v[0] % 1000000000000000000ULL);
    j.Before = v[1];
    j.First.assign(reinterpret_cast<const char*>(data) + 16, JournalRecordBytes);
    const std::string text = JournalText(j);
    auto back = ParseJournal(text);
    if (!back || !(*back == j)) std::abort();
    j.AllIn = true;
    j.NewVocabDigest = v[0] ^ v[1];
    back = ParseJournal(text + JournalAllInText(text, j.NewVocabDigest));
    if (!back || !(*back == j)) std::abort();
  }
  return 0;
}

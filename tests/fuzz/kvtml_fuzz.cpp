// libFuzzer target for the KVTML reader. Invariants: every record it hands
// out has both sides, without a blank at either end; and the document the
// writer makes of those records reads back to the same sides and hits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "formats/deck_formats.h"

namespace {

struct Got {
  std::string Word, Translations;
  int Hits;
  bool operator==(const Got&) const = default;
};

bool Read(std::string_view bytes, std::vector<Got>& out) {
  int32_t skipped = 0;
  DeckError error;
  return ReadKvtmlDeck(bytes, FieldChoice{}, [&](const DeckRecord& r) {
    out.push_back({r.Word, r.Translations, r.Hits ? *r.Hits : -1});
  }, skipped, error);
}

bool Trimmed(const std::string& s) { return !s.empty() && s.front() != ' ' && s.back() != ' '; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<Got> first;
  if (!Read(std::string_view(reinterpret_cast<const char*>(data), size), first)) return 0;
  std::vector<KvtmlEntry> entries;
  for (Got& g : first) {
    if (!Trimmed(g.Word) || !Trimmed(g.Translations) || g.Hits > 13) std::abort();
    if (g.Hits < 0) g.Hits = 0;
    entries.push_back({g.Word, g.Translations, static_cast<uint8_t>(g.Hits)});
  }
  std::vector<Got> again;
  if (!Read(KvtmlDocument(entries), again) || again != first) std::abort();
  return 0;
}

// The formats in a build without their libraries (the Windows console build:
// Debian has no mingw-w64 builds of them). The command line refuses such
// files before any of these is called.
#include "formats/deck_formats.h"

bool DeckFormatsAvailable() { return false; }

namespace {

bool Missing(DeckError& error) {
  error = {0, std::string(DeckFormatsMissing)};
  return false;
}

}  // namespace

bool ReadPackageDeck(std::string_view, const FieldChoice&, const std::function<void(const DeckRecord&)>&, int32_t&,
                     DeckError& error) {
  return Missing(error);
}

bool ReadKvtmlDeck(std::string_view, const FieldChoice&, const std::function<void(const DeckRecord&)>&, int32_t&,
                   DeckError& error) {
  return Missing(error);
}

std::string KvtmlDocument(const std::vector<KvtmlEntry>&) { return {}; }

#include "store/journal.h"

#include <cstdio>

namespace {

constexpr std::string_view Magic = "ZORVA JOURNAL 1\n";
// Lengths and counts fit in 63 bits with room to spare.
constexpr size_t MaxDigits = 18;

std::string Hex(uint64_t v) {
  char buf[17];
  // Sixteen digits always fit.
  static_cast<void>(std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v)));
  return buf;
}

// The body: every line but the check.
std::string Body(const ImportJournalText& j) {
  std::string s(Magic);
  s += "length " + std::to_string(j.Length) + "\n";
  if (!j.Decks.empty()) {
    for (const std::string& deck : j.Decks) s += "deck " + deck + "\n";
    return s;
  }
  s += "records " + std::to_string(j.Records) + "\n";
  s += "digest " + Hex(j.Digest) + "\n";
  return s;
}

// Takes "<key> <value>\n" off the front of `rest`; the value is handed back.
bool TakeLine(std::string_view& rest, std::string_view key, std::string_view& value) {
  if (rest.substr(0, key.size()) != key || rest.size() <= key.size() || rest[key.size()] != ' ') return false;
  rest.remove_prefix(key.size() + 1);
  const size_t end = rest.find('\n');
  if (end == std::string_view::npos) return false;
  value = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return true;
}

bool Decimal(std::string_view s, int64_t& out) {
  if (s.empty() || s.size() > MaxDigits || (s.size() > 1 && s[0] == '0')) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  return true;
}

bool HexDigits(std::string_view s, uint64_t& out) {
  if (s.size() != 16) return false;
  out = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return false;
    out = out << 4 | static_cast<uint64_t>(d);
  }
  return true;
}

uint64_t Check(std::string_view body) {
  Fnv1a64 h;
  h.Add(body);
  return h.Value();
}

}  // namespace

bool JournalDeckName(std::string_view name) {
  return !name.empty() && name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string JournalText(const ImportJournalText& j) {
  std::string body = Body(j);
  return body + "check " + Hex(Check(body)) + "\n";
}

std::optional<ImportJournalText> ParseJournal(std::string_view bytes) {
  std::string_view rest = bytes;
  if (rest.substr(0, Magic.size()) != Magic) return std::nullopt;
  rest.remove_prefix(Magic.size());
  ImportJournalText j;
  std::string_view length, check;
  if (!TakeLine(rest, "length", length) || !Decimal(length, j.Length)) return std::nullopt;
  if (rest.substr(0, 5) == "deck ") {
    for (std::string_view deck; rest.substr(0, 5) == "deck ";) {
      if (!TakeLine(rest, "deck", deck) || !JournalDeckName(deck)) return std::nullopt;
      j.Decks.emplace_back(deck);
    }
  } else {
    std::string_view records, digest;
    if (!TakeLine(rest, "records", records) || !Decimal(records, j.Records)) return std::nullopt;
    if (!TakeLine(rest, "digest", digest) || !HexDigits(digest, j.Digest)) return std::nullopt;
  }
  const std::string_view body = bytes.substr(0, bytes.size() - rest.size());
  uint64_t sum = 0;
  if (!TakeLine(rest, "check", check) || !HexDigits(check, sum) || !rest.empty()) return std::nullopt;
  if (sum != Check(body)) return std::nullopt;
  return j;
}

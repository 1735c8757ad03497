/*
 * Turns an import journal into text and back, in memory; reading and writing the file is left to
 * the callers. JournalText makes the first part, closed by a checksum of its own bytes, and
 * JournalAllInText a second part whose checksum runs over both. ParseJournal takes the lines off
 * the front of one view in the order they were written, so writer and reader have to change
 * together. A bad first part yields no journal, a bad second part one with AllIn false.
 */
#include "store/journal.h"

#include <cstdio>

namespace {

// JournalText prints this with %s through data(), which needs the zero that ends the literal.
constexpr std::string_view Magic = "ZORVA JOURNAL 2\n";
// Lengths fit in 63 bits with room to spare.
constexpr size_t MaxDigits = 18;

std::string Hex(uint64_t v) {
  char buf[17];
  // Sixteen digits always fit.
  static_cast<void>(std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v)));
  return buf;
}

std::string HexBytes(std::string_view bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    // A plain char may be negative, and its shifted value would then index before Digits.
    const auto c = static_cast<unsigned char>(ch);
    s += Digits[c >> 4];
    s += Digits[c & 15];
  }
  return s;
}

uint64_t Check(std::string_view body) {
  Fnv1a64 h;
  h.Add(body);
  return h.Value();
}

// Takes "<key> <value>\n" off the front of `rest`; the value is handed back.
bool TakeLine(std::string_view& rest, std::string_view key, std::string_view& value) {
  // On false `rest` may already have lost its key, when no LF follows, so a caller must give up or
  // have passed a copy.
  if (rest.substr(0, key.size()) != key || rest.size() <= key.size() || rest[key.size()] != ' ') return false;
  rest.remove_prefix(key.size() + 1);
  const size_t end = rest.find('\n');
  if (end == std::string_view::npos) return false;
  value = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return true;
}

bool Decimal(std::string_view s, int64_t& out) {
  // Eighteen digits stay below 2^63, so the sum cannot overflow; "0" passes, "007" does not.
  if (s.empty() || s.size() > MaxDigits || (s.size() > 1 && s[0] == '0')) return false;
  out = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool HexValue(std::string_view s, uint64_t& out) {
  if (s.size() != 16) return false;
  out = 0;
  for (char c : s) {
    const int d = HexDigit(c);
    if (d < 0) return false;
    out = out << 4 | static_cast<uint64_t>(d);
  }
  return true;
}

bool HexToBytes(std::string_view s, size_t bytes, std::string& out) {
  if (s.size() != bytes * 2) return false;
  out.clear();
  for (size_t k = 0; k < s.size(); k += 2) {
    const int hi = HexDigit(s[k]), lo = HexDigit(s[k + 1]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi << 4 | lo);
  }
  return true;
}

// "check <hex>\n" over `whole` up to where `rest` stands.
bool TakeCheck(std::string_view whole, std::string_view& rest) {
  // Measured before TakeLine moves `rest`, so the check line is not part of its own sum; `rest`
  // must be a tail of `whole`.
  const std::string_view body = whole.substr(0, whole.size() - rest.size());
  std::string_view check;
  uint64_t sum = 0;
  return TakeLine(rest, "check", check) && HexValue(check, sum) && sum == Check(body);
}

}  // namespace

std::string JournalText(const ImportJournalText& j) {
  // One format, so that the words stay whole in the program's text.
  char head[96];
  // The magic and two numbers of at most 20 digits always fit.
  static_cast<void>(std::snprintf(head, sizeof head, "%slength %lld\nbefore %016llx\nfirst ", Magic.data(),
                                  static_cast<long long>(j.Length), static_cast<unsigned long long>(j.Before)));
  std::string body = head + HexBytes(j.First) + "\n";
  return body + "check " + Hex(Check(body)) + "\n";
}

std::string JournalAllInText(const std::string& firstPart, uint64_t newVocabDigest) {
  // `firstPart` has to be byte for byte what the file holds, its check line included, since
  // ParseJournal sums from the file's start.
  const std::string line = "reset " + Hex(newVocabDigest) + "\n";
  return line + "check " + Hex(Check(firstPart + line)) + "\n";
}

std::optional<ImportJournalText> ParseJournal(std::string_view bytes) {
  std::string_view rest = bytes;
  if (rest.substr(0, Magic.size()) != Magic) return std::nullopt;
  rest.remove_prefix(Magic.size());
  ImportJournalText j;
  std::string_view length, before, first;
  if (!TakeLine(rest, "length", length) || !Decimal(length, j.Length)) return std::nullopt;
  if (!TakeLine(rest, "before", before) || !HexValue(before, j.Before)) return std::nullopt;
  if (!TakeLine(rest, "first", first) || !HexToBytes(first, JournalRecordBytes, j.First)) return std::nullopt;
  if (!TakeCheck(bytes, rest)) return std::nullopt;
  // A second part torn by a stop leaves the first alone.
  std::string_view second = rest, reset;
  if (TakeLine(second, "reset", reset) && HexValue(reset, j.NewVocabDigest) && TakeCheck(bytes, second) &&
      second.empty()) {
    j.AllIn = true;
  } else {
    // HexValue may have stored a digest before the check failed.
    j.NewVocabDigest = 0;
  }
  return j;
}

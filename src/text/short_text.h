// ShortText: a length byte and up to 255 single-byte characters, the one
// text type of the program. Stored exactly like that on disk (256 bytes).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

struct ShortText {
  static constexpr size_t MaxLength = 255;

  uint8_t Len = 0;
  uint8_t Chars[MaxLength] = {};

  ShortText() = default;
  // Raw bytes (code page 850 or Windows-1252); anything past 255 is cut,
  // so text made at run time becomes a ShortText only when told.
  explicit ShortText(std::string_view bytes) { Assign(bytes); }
  // A literal of the source, whose length is there to see.
  // cppcheck-suppress noExplicitConstructor
  ShortText(const char* bytes) { Assign(std::string_view(bytes)); }

  void Assign(std::string_view bytes) {
    Len = static_cast<uint8_t>(bytes.size() > MaxLength ? MaxLength : bytes.size());
    // copy_n, not memcpy: an empty view may have no storage at all, and
    // memcpy from null is undefined even for no bytes.
    std::copy_n(bytes.data(), Len, Chars);
  }

  size_t Length() const { return Len; }
  bool Empty() const { return Len == 0; }
  std::string_view View() const { return {reinterpret_cast<const char*>(Chars), Len}; }
  std::string Str() const { return std::string(View()); }

  // 0-based access.
  uint8_t operator[](size_t i) const { return Chars[i]; }
  uint8_t& operator[](size_t i) { return Chars[i]; }

  // Appends what fits.
  void Append(std::string_view bytes) {
    size_t room = MaxLength - Len;
    size_t n = bytes.size() < room ? bytes.size() : room;
    if (n == 0) return;  // nothing to copy, and perhaps no storage to copy from
    std::memcpy(Chars + Len, bytes.data(), n);
    Len = static_cast<uint8_t>(Len + n);
  }
  void Append(const ShortText& t) { Append(t.View()); }
  void Append(const char* s) { Append(std::string_view(s)); }
  void PushBack(uint8_t ch) {
    if (Len < MaxLength) Chars[Len++] = ch;
  }
  // Inserts at 0-based index; the last character falls off a full text.
  void Insert(size_t index, uint8_t ch) {
    if (index >= MaxLength) return;  // it would fall off itself
    if (index > Len) index = Len;
    size_t keep = Len < MaxLength ? Len : MaxLength - 1;
    std::memmove(Chars + index + 1, Chars + index, keep - index);
    Chars[index] = ch;
    Len = static_cast<uint8_t>(keep + 1);
  }
  void Erase(size_t index, size_t count = 1) {
    if (index >= Len) return;
    if (count > Len - index) count = Len - index;
    std::memmove(Chars + index, Chars + index + count, Len - index - count);
    Len = static_cast<uint8_t>(Len - count);
  }
  // Up to `count` characters from 0-based `index`.
  ShortText Sub(size_t index, size_t count = MaxLength) const {
    if (index >= Len) return ShortText();
    if (count > Len - index) count = Len - index;
    return ShortText(View().substr(index, count));
  }
  // 0-based index of the first `ch`, or npos.
  size_t Find(std::string_view what) const { return View().find(what); }

  friend bool operator==(const ShortText& a, const ShortText& b) { return a.View() == b.View(); }
};
static_assert(sizeof(ShortText) == 256, "ShortText is a length byte and 255 characters");

// A source literal written in UTF-8, turned into its code page 850 bytes.
// Characters without a code page 850 form become '?'.
ShortText Cp850(std::string_view utf8);

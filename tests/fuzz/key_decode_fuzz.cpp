// The terminal's input as the program decodes it: characters, key codes,
// what follows an unmatched Esc, and mouse reports.
#include <curses.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/cp850.h"
#include "platform/term/key_decode.h"

namespace {

// A DOS key: one byte, or 0 and a scan code.
void CheckKey(const std::string& key) {
  FUZZ_CHECK(key.size() <= 2);
  if (key.size() == 2) FUZZ_CHECK(key[0] == '\0' && key[1] != '\0');
}

uint32_t Take32(const uint8_t*& data, size_t& size) {
  uint32_t v = 0;
  for (int k = 0; k < 4 && size > 0; ++k, --size) v = (v << 8) | *data++;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t what = *data++;
  --size;
  switch (what % 4) {
    case 0: {
      // Typed characters: a key each, and a printable one round-trips.
      while (size > 0) {
        const char32_t ch = Take32(data, size) % 0x110000;
        const std::string key = keys::FromChar(ch);
        FUZZ_CHECK(!key.empty());
        CheckKey(key);
        if (key.size() == 1 && static_cast<uint8_t>(key[0]) >= 32) {
          FUZZ_CHECK(static_cast<uint8_t>(key[0]) != 127);
          FUZZ_CHECK(Cp850ToUnicode[static_cast<uint8_t>(key[0])] == ch);
        }
      }
      break;
    }
    case 1: {
      while (size > 0) {
        const int code = static_cast<int>(Take32(data, size));
        const std::string key = keys::FromKeyCode(code);
        CheckKey(key);
        if (key.empty()) FUZZ_CHECK(code == KEY_RESIZE || code == KEY_MOUSE);
      }
      break;
    }
    case 2: {
      // What follows an Esc, a character at a time, as the terminal reads
      // it: once an answer is given it holds, and no sequence goes on for
      // ever.
      std::u32string after;
      keys::EscapeTail last = keys::ClassifyEscape(after);
      FUZZ_CHECK(last == keys::EscapeTail::Esc);
      for (size_t k = 0; k < size; ++k) {
        after.push_back(static_cast<char32_t>(data[k]));
        last = keys::ClassifyEscape(after);
        if (last != keys::EscapeTail::NeedMore) break;
      }
      FUZZ_CHECK(last != keys::EscapeTail::NeedMore || after.size() < 32 || after.size() == size);
      FUZZ_CHECK(after.size() <= 33);
      if (last == keys::EscapeTail::Esc) FUZZ_CHECK(after.empty() || after[0] == 27);
      if (last == keys::EscapeTail::Report) FUZZ_CHECK(after.size() >= 2 && after[0] == '[');
      for (size_t k = 1; k < after.size(); ++k)
        FUZZ_CHECK(keys::ClassifyEscape(std::u32string_view(after).substr(0, k)) == keys::EscapeTail::NeedMore);
      break;
    }
    case 3: {
      // Mouse reports: at most a move and a press and a release each; the
      // same report again moves nothing.
      int lastCol = -1, lastRow = -1;
      while (size >= 8) {
        const unsigned long state = Take32(data, size);
        const uint32_t cell = Take32(data, size);
        const int col = static_cast<int>((cell & 0xFFFF) % 300), row = static_cast<int>((cell >> 16) % 200);
        for (int again = 0; again < 2; ++again) {
          const int oldCol = lastCol, oldRow = lastRow;
          const auto events = keys::FromMouse(state, col, row, lastCol, lastRow);
          FUZZ_CHECK(events.size() <= 5);
          int moves = 0;
          for (const mouse::Event& e : events) {
            FUZZ_CHECK(e.Kind == mouse::PointerMoved || e.Kind == mouse::ButtonPressed ||
                       e.Kind == mouse::ButtonReleased);
            FUZZ_CHECK(e.Col == col && e.Row == row);
            moves += e.Kind == mouse::PointerMoved;
          }
          const bool wheel = (state & (BUTTON4_PRESSED | BUTTON4_RELEASED | BUTTON5_PRESSED | BUTTON5_RELEASED)) != 0;
          if (wheel) {
            // A wheel step is no move, and the pointer's cell stays as it was.
            FUZZ_CHECK(events.empty() && lastCol == oldCol && lastRow == oldRow);
          } else {
            FUZZ_CHECK(lastCol == col && lastRow == row);
            FUZZ_CHECK(moves == ((oldCol != col || oldRow != row) ? 1 : 0));
          }
        }
      }
      break;
    }
  }
  return 0;
}

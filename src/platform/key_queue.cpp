#include "platform/key_queue.h"

#include "platform/cp850.h"
#include "platform/unicode.h"

namespace {

bool Printable(uint8_t b) { return b >= 32 && b != 127; }

}  // namespace

void KeyQueue::Push(std::string_view codes) {
  if (codes.empty()) return;
  for (char c : codes) keys_.push_back(static_cast<uint8_t>(c));
  last_ = 0;
}

void KeyQueue::PushChar(char32_t ch, std::string_view codes) {
  if (last_ != 0 && !keys_.empty()) {
    if (char32_t composed = unicode::ComposePair(last_, ch); composed != 0) {
      std::optional<uint8_t> b = UnicodeToCp850(composed);
      if (b && Printable(*b)) {
        keys_.back() = *b;
        last_ = composed;
      }
      return;
    }
  }
  Push(codes);
  if (codes.size() == 1 && Printable(static_cast<uint8_t>(codes[0]))) last_ = ch;
}

uint8_t KeyQueue::Pop() {
  uint8_t k = keys_.front();
  keys_.pop_front();
  if (keys_.empty()) last_ = 0;
  return k;
}

void KeyQueue::Clear() {
  keys_.clear();
  last_ = 0;
}

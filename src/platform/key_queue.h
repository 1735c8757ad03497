// The keys a console has decoded and the program has not read yet, as DOS
// codes. A combining accent typed or pasted after a character that is still
// unread is joined to it, so that "e" and U+0301 are read as one "é".
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

class KeyQueue {
 public:
  // Keys that are no typed character (or nothing, for a release).
  void Push(std::string_view codes);
  // A typed character and the codes the console made of it: its code page
  // 850 byte, or what stands for a character the code page lacks. A mark
  // that composes with the unread character before it into one that code
  // page 850 has replaces that character; one that composes into a
  // character the code page lacks is dropped.
  void PushChar(char32_t ch, std::string_view codes);
  bool Empty() const { return keys_.empty(); }
  uint8_t Pop();
  void Clear();

 private:
  std::deque<uint8_t> keys_;
  char32_t last_ = 0;  // the character of the last key, while it is unread; 0 for none
};

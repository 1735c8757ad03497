// The splitting into lines, the same on every system.
#include "platform/lines.h"

#include "platform/signals.h"

namespace {

std::string pending;  // read, not yet handed out
bool ended = false;

}  // namespace

namespace lines {

bool ReadLine(std::string& bytes) {
  for (;;) {
    const size_t end = pending.find('\n');
    if (end != std::string::npos || ended) {
      if (end == std::string::npos && pending.empty()) return false;
      bytes.assign(pending, 0, end);
      pending.erase(0, end == std::string::npos ? end : end + 1);
      if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
      return true;
    }
    signals::Check();
    if (!ReadMore(pending)) ended = true;
  }
}

}  // namespace lines

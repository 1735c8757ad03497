// Lines on the standard descriptors, read and written with the system's
// own calls: no stdio buffer holds input that a child would miss or output
// that a signal's end would lose.
#include "platform/lines.h"

#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cstring>

#include "platform/errors.h"
#include "platform/signals.h"

namespace {

lines::Encoding encoding = lines::Encoding::Ascii;

void WriteAll(int fd, std::string_view bytes, const char* place) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      RunError(errno == EIO ? dos_error::HardwareFailure : dos_error::WriteFailed, place);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

namespace lines {

void Start() {
  std::setlocale(LC_ALL, "");
  const char* cs = ::nl_langinfo(CODESET);
  encoding = cs != nullptr && std::strcmp(cs, "UTF-8") == 0 ? Encoding::Utf8 : Encoding::Ascii;
}

Encoding OutputEncoding() { return encoding; }

bool OnTerminal() { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1; }

bool ReadMore(std::string& into) {
  for (;;) {
    char buf[4096];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0) {
      // No SA_RESTART: an ending signal breaks the wait, and is seen here.
      if (errno == EINTR) {
        signals::Check();
        continue;
      }
      RunError(errno == EIO ? dos_error::HardwareFailure : dos_error::ShortRead, "read standard input");
    }
    into.append(buf, static_cast<size_t>(n));
    return n > 0;
  }
}

void Write(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes, "write standard output"); }
void Error(std::string_view bytes) { WriteAll(STDERR_FILENO, bytes, "write standard error"); }

}  // namespace lines

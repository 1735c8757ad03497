// Lines on the standard descriptors, read and written with the system's
// own calls: no stdio buffer holds input that a child would miss or output
// that a signal's end would lose.
#include "platform/lines.h"

#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

#include "platform/errors.h"
#include "platform/files.h"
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

// Waits until standard input can be read, or a signal has asked to end
// (which throws): the signals' self-pipe is polled beside it, so that one
// that comes just before the wait still ends it at once.
void WaitForInput() {
  // The question is written: what a replacement put off is done now.
  ReleaseRetired();
  for (;;) {
    signals::Check();
    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals::WakeFd(), POLLIN, 0}};
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      return;  // the read reports what is wrong
    }
    if (count == 2 && (fds[1].revents & POLLIN) != 0) {
      char drained[64];
      while (::read(fds[1].fd, drained, sizeof drained) > 0) {
      }
    }
    if (fds[0].revents != 0) return;
  }
}

}  // namespace

namespace lines {

void Start() {
  // Where the user's locale is not there, the C locale stays: ASCII.
  static_cast<void>(std::setlocale(LC_ALL, ""));
  const char* cs = ::nl_langinfo(CODESET);
  encoding = cs != nullptr && std::strcmp(cs, "UTF-8") == 0 ? Encoding::Utf8 : Encoding::Ascii;
}

Encoding OutputEncoding() { return encoding; }

bool OnTerminal() { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1; }

bool ReadMore(std::string& into) {
  for (;;) {
    WaitForInput();
    signals::Check();
    char buf[4096];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0) {
      // An ending signal during the read itself.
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

// Lines on the standard descriptors, read and written with the system's
// own calls: no stdio buffer holds input that a child would miss or output
// that a signal's end would lose.
#include "platform/lines.h"

#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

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

// Waits until standard input can be read. The ending signals are let in
// only inside ppoll, so that one that comes after the check and before the
// wait still breaks the wait instead of leaving it to the next line.
void WaitForInput() {
  sigset_t ending, others;
  sigemptyset(&ending);
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&ending, sig);
  ::sigprocmask(SIG_BLOCK, &ending, &others);
  struct Restore {
    sigset_t& mask;
    ~Restore() { ::sigprocmask(SIG_SETMASK, &mask, nullptr); }
  } restore{others};
  for (;;) {
    if (signals::Pending() != 0) return;  // seen by the caller's check, with the mask restored
    struct pollfd in {
      STDIN_FILENO, POLLIN, 0
    };
    if (::ppoll(&in, 1, nullptr, &others) >= 0 || errno != EINTR) return;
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

// What the stand-in editor's copy and its locale need of the machine.
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/programs.h"

namespace programs {

namespace {

// Owns the descriptor and closes it on every return path; copying is barred because two owners
// would close it twice. A negative one is left alone.
struct Descriptor {
  int Fd;
  explicit Descriptor(int fd) : Fd(fd) {}
  ~Descriptor() {
    if (Fd >= 0) ::close(Fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + static_cast<int64_t>(t.tv_nsec);
}

}  // namespace

// On false, bytes is empty, but modified may already be set if a read failed later.
bool ReadRegularFile(std::string_view name, std::string& bytes, int64_t& modified) {
  bytes.clear();
  std::string p(name);
  int fd;
  // Non-blocking, so that a FIFO of that name cannot hold the program.
  do {
    // A symbolic link as the last part of the name makes the open fail.
    fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  Descriptor file(fd);
  if (fd < 0) return false;
  struct stat st;
  // Asks the open descriptor, not the name, so the check and the time belong to the very file
  // being read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  modified = Nanoseconds(st.st_mtim);
  char buf[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      bytes.clear();
      return false;
    }
    if (n == 0) return true;
    bytes.append(buf, static_cast<size_t>(n));
  }
}

// Unlike ReadRegularFile this follows symbolic links, so a link to a regular file gives its
// target's time.
std::optional<int64_t> ModifiedTime(std::string_view name) {
  std::string p(name);
  struct stat st;
  if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return Nanoseconds(st.st_mtim);
}

bool IsUtf8Locale(std::string_view name) {
  // An empty name would stand for the program's own environment.
  if (name.empty()) return false;
  std::string n(name);
  locale_t loc = ::newlocale(LC_CTYPE_MASK, n.c_str(), static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return false;
  // The string belongs to the locale, so it is compared before the locale is freed. The program's
  // own locale stays unchanged.
  const char* codeset = ::nl_langinfo_l(CODESET, loc);
  bool utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  ::freelocale(loc);
  return utf8;
}

}  // namespace programs

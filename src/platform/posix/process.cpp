#include "platform/process.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/dos_errors.h"

namespace process {

void Prepare() {
  // A closed standard descriptor would be handed to the first file opened.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
  // A file-size limit must fail the write, not kill the process.
  static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));  // cannot fail for this signal
}

std::string AbsoluteName(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  char* dir = ::getcwd(nullptr, 0);
  if (dir == nullptr) return {};
  std::string full(dir);
  std::free(dir);
  if (full.empty() || full.back() != '/') full += '/';
  return full + name;
}

int ChangeDirectory(const char* dir) {
  if (::chdir(dir) == 0) return 0;
  return posix_errors::DosErrorFromErrno(errno);
}

void BinaryStandardOutput() {}

bool TextOutputIsUtf8() {
  // The locale the environment asks for, without making it the program's.
  locale_t loc = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return false;
  const char* codeset = ::nl_langinfo_l(CODESET, loc);
  const bool utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  ::freelocale(loc);
  return utf8;
}

const HelpLines& Help() {
  static const HelpLines lines{
      "Its screen needs a terminal of 80x24 at least; its texts are in Spanish.\n",
      "  Ctrl+L   repaint the screen\n"
      "  Ctrl+Z   suspend (fg resumes); Ctrl+C ends Zorva\n",
      "  PATH             where NOTEPAD.EXE, EXPLORER.EXE and the editors are found\n"
      "  VISUAL, EDITOR   the editor where there is no NOTEPAD.EXE (else nano or vi)\n"
      "  BROWSER          the browser where there is no EXPLORER.EXE (else xdg-open)\n"
      "  TERM             the terminal's type\n"
      "  LC_ALL, LC_CTYPE, LANG   the terminal's character set\n",
      "The manual: man zorva\n"};
  return lines;
}

}  // namespace process

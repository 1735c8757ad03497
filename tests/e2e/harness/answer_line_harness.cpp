// Runs the answer line in a real terminal for end-to-end tests: the title
// screen and the command bar, then one answer line after another. Each
// result is appended to the file named by argv[1] as one line of hex bytes
// ("<>" for an empty text); Esc ends the program.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "console/answer_line.h"
#include "console/command_bar.h"
#include "console/screen.h"
#include "frame/cursor.h"
#include "platform/crt.h"
#include "platform/mouse.h"

namespace {

bool AppendResult(const char* path, const ShortText& text) {
  static const char digits[] = "0123456789abcdef";
  std::string line = "<";
  for (size_t i = 0; i < text.Length(); ++i) {
    line += digits[text[i] >> 4];
    line += digits[text[i] & 0x0F];
  }
  line += ">\n";
  // Opened and closed for every line, so that a reader sees each result at once.
  int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  return ::close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s RESULT-FILE\n", argv[0]);
    return 2;
  }
  crt::Init();
  SavedCursorShape = GetCursorShape();
  ResumeInput();
  DrawTitleScreen();
  DrawCommandBar();
  int status = 0;
  ShortText text;
  for (;;) {
    ReadAnswerLine(2, 12, text, 78, 1, 1);
    if (!AppendResult(argv[1], text)) {
      status = 1;
      break;
    }
    if (text == CommandCode(CmdQuit)) break;
  }
  mouse::Stop();
  SetCursorShape(SavedCursorShape);
  crt::Shutdown();
  if (status != 0) std::fprintf(stderr, "answer_line_harness: cannot write %s\n", argv[1]);
  return status;
}

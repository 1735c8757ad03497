// Runs the answer line through the Windows console back end, for the tests
// under wine: the title screen and the command bar, then one answer line
// after another. Each result is appended to the file named by argv[1] as one
// line of hex bytes ("<>" for an empty text) and shown on the status line;
// Esc ends the program.
#include <cstdio>
#include <string>
#include <string_view>

#include "console/answer_line.h"
#include "console/command_bar.h"
#include "console/screen.h"
#include "frame/cursor.h"
#include "platform/crt.h"
#include "platform/files.h"
#include "platform/mouse.h"

// The files back end, which defines these, is not linked in here; a failure
// of the console ends the harness the same way.
void RunError(int code, std::string_view place) { throw RuntimeError{code, std::string(place)}; }
void Halt(int code) { throw ProgramExit{code}; }

namespace {

std::string Hexed(const ShortText& text) {
  static const char digits[] = "0123456789abcdef";
  std::string line = "<";
  for (size_t i = 0; i < text.Length(); ++i) {
    line += digits[text[i] >> 4];
    line += digits[text[i] & 0x0F];
  }
  return line + ">";
}

bool AppendResult(const char* path, const std::string& line) {
  // Opened and closed for every line, so that a reader sees each result at once.
  std::FILE* f = std::fopen(path, "ab");
  if (f == nullptr) return false;
  bool ok = std::fputs((line + "\n").c_str(), f) >= 0;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s RESULT-FILE\n", argv[0]);
    return 2;
  }
  crt::Init();
  int status = 0;
  try {
    SavedCursorShape = GetCursorShape();
    ResumeInput();
    DrawTitleScreen();
    DrawCommandBar();
    ShortText text;
    for (;;) {
      ReadAnswerLine(2, 12, text, 78, 1, 1);
      const std::string line = Hexed(text);
      if (!AppendResult(argv[1], line)) {
        status = 1;
        break;
      }
      ShowStatus(2, ShortText("Resultado: " + line));
      if (text == CommandCode(CmdQuit)) break;
    }
  } catch (const RuntimeError& e) {
    crt::Shutdown();
    std::fprintf(stderr, "Runtime error %d at %s.\n", e.Code, e.Place.c_str());
    return e.Code;
  }
  mouse::Stop();
  SetCursorShape(SavedCursorShape);
  crt::Shutdown();
  if (status != 0) std::fprintf(stderr, "console_harness: cannot write %s\n", argv[1]);
  return status;
}

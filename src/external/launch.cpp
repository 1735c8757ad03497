// Notepad and the browser as child programs. A program named NOTEPAD.EXE or
// EXPLORER.EXE on PATH is the one run; where there is none, the user's own
// tools stand in. Nothing here reports a child that cannot be found or started.
#include "external/launch.h"

#include <optional>
#include <string>
#include <vector>

#include "console/command_bar.h"
#include "external/utf8_bridge.h"
#include "frame/file_names.h"
#include "frame/cursor.h"
#include "platform/files.h"
#include "platform/programs.h"

namespace {

using Command = std::vector<std::string>;


// The commands whose program can be found, each with its program's path.
std::vector<Command> Found(const std::vector<Command>& commands) {
  std::vector<Command> found;
  for (const Command& c : commands) {
    if (c.empty()) continue;
    std::string path = programs::FindProgram(c[0]);
    if (path.empty()) continue;
    found.push_back(c);
    found.back()[0] = path;
  }
  return found;
}

// Runs the first of the found commands that starts; false when none did.
bool RunFirst(const std::vector<Command>& found) {
  for (const Command& c : found)
    if (programs::RunChild(c) >= 0) return true;
  return false;
}

std::vector<Command> EditorCommands() {
  std::vector<Command> list;
  for (const char* var : {"VISUAL", "EDITOR"}) {
    if (std::optional<std::string> v = programs::GetEnv(var)) {
      Command words = programs::SplitWords(*v);
      if (!words.empty()) list.push_back(words);
    }
  }
  list.push_back({"nano"});
  list.push_back({"vi"});
  return list;
}

// BROWSER holds one command or several separated by ":", tried in turn; a
// "%s" in a command stands for the address, which is otherwise appended.
bool RunBrowser(const std::string& address) {
  std::vector<Command> commands;
  if (std::optional<std::string> v = programs::GetEnv("BROWSER")) {
    std::string_view rest = *v;
    for (;;) {
      size_t colon = rest.find(':');
      Command words = programs::SplitWords(rest.substr(0, colon));
      if (!words.empty()) {
        bool placed = false;
        for (size_t i = 1; i < words.size(); ++i) {
          for (size_t at = words[i].find("%s"); at != std::string::npos; at = words[i].find("%s", at + address.size())) {
            words[i].replace(at, 2, address);
            placed = true;
          }
        }
        if (!placed) words.push_back(address);
        commands.push_back(words);
      }
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  commands.push_back({"xdg-open", address});
  return RunFirst(Found(commands));
}

// Writes the text back into the real file in Windows-1252, replacing it
// whole: kill or power cut leave the old file or the new one.
void WriteBack(const std::string& name, const std::string& bytes) {
  Replacement f(name, file_names::TemporaryFor(name));
  f.Write(bytes);
  f.Commit();
}

// A stand-in editor gets a UTF-8 copy with LF line ends; what the learner
// saves there comes back to the real file, which stays as it was when the
// copy comes back unchanged.
void EditWithStandIn(const std::string& name) {
  std::string original;
  if (!ReadWholeFile(name, original)) {
    // A file that is there but cannot be read, or a directory: leave it be.
    if (FileExists(name) || CheckReplaceable(name) != 0) return;
    original.clear();
  }
  std::vector<Command> editors = Found(EditorCommands());
  if (editors.empty()) return;

  std::string copyName = name + file_names::EditorCopySuffix;
  for (Command& c : editors) c.push_back(copyName);
  std::string copy = Windows1252ToUtf8(original);
  if (WriteNewFile(copyName, copy) != 0) return;
  std::string saved;
  bool edited = RunFirst(editors) && ReadWholeFile(copyName, saved) && saved != copy;
  if (edited) {
    std::string back = Utf8ToWindows1252(saved);
    // Until the text is safely back, the copy holds the learner's work.
    if (back != original) WriteBack(name, back);
  }
  RemoveFile(copyName);
}

}  // namespace

void OpenInNotepad(const ShortText& FileName) {
  std::string name = FileName.Str();
  std::string notepad = programs::FindProgram("NOTEPAD.EXE");
  if (notepad.empty() || programs::RunChild({notepad, name}) < 0) EditWithStandIn(name);
  DrawCommandBar();
  ResumeInput();
}

void OpenInBrowser(const ShortText& Address) {
  std::string address = Address.Str();
  std::string explorer = programs::FindProgram("EXPLORER.EXE");
  if (explorer.empty() || programs::RunChild({explorer, address}) < 0) RunBrowser(address);
  DrawBarLabel(BarSpots[7], 7, false);
  ResumeInput();
}

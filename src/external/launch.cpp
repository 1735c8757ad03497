// Notepad and the browser as child programs. A program named NOTEPAD.EXE or
// EXPLORER.EXE on PATH is the one run; where there is none, the user's own
// tools stand in, where the system has such (programs::StandInPrograms).
// Nothing here reports a child that cannot be found or started.
#include "external/launch.h"

#include <optional>
#include <string>
#include <vector>

#include "console/command_bar.h"
#include "external/editor_copy.h"
#include "frame/cursor.h"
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
bool RunFirst(const std::vector<Command>& found, const programs::ChildEnvironment& changes = {}) {
  for (const Command& c : found)
    if (programs::RunChild(c, changes) >= 0) return true;
  return false;
}

std::vector<Command> EditorCommands() {
  const programs::StandIns& tools = programs::StandInPrograms();
  std::vector<Command> list;
  for (const std::string& var : tools.EditorVariables) {
    if (std::optional<std::string> v = programs::GetEnv(var)) {
      Command words = programs::SplitWords(*v);
      if (!words.empty()) list.push_back(words);
    }
  }
  for (const std::string& editor : tools.Editors) list.push_back({editor});
  return list;
}

// The browser variable (BROWSER) holds one command or several separated by
// ":", tried in turn; a "%s" in a command stands for the address, which is
// otherwise appended.
bool RunBrowser(const std::string& address) {
  const programs::StandIns& tools = programs::StandInPrograms();
  std::vector<Command> commands;
  std::optional<std::string> v;
  if (!tools.BrowserVariable.empty()) v = programs::GetEnv(tools.BrowserVariable);
  if (v) {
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
  for (const std::string& browser : tools.Browsers) commands.push_back({browser, address});
  return RunFirst(Found(commands));
}

// A stand-in editor works in UTF-8. The learner's own locale is passed on
// where it is a UTF-8 one this machine has; otherwise the editor gets the
// UTF-8 form of the learner's language, where the machine has it, or C.UTF-8,
// in the variable that decides the character set (LC_ALL where it is set).
programs::ChildEnvironment EditorLocale() {
  auto value = [](const char* var) { return programs::GetEnv(var).value_or(""); };
  std::string all = value("LC_ALL"), ctype = value("LC_CTYPE"), lang = value("LANG");
  std::string learner = !all.empty() ? all : !ctype.empty() ? ctype : lang;
  if (programs::IsUtf8Locale(learner)) return {};
  std::string chosen = "C.UTF-8";
  // The language and territory, without character set or modifier.
  std::string language = learner.substr(0, learner.find_first_of(".@"));
  if (!language.empty() && language != "C" && language != "POSIX" && programs::IsUtf8Locale(language + ".UTF-8"))
    chosen = language + ".UTF-8";
  return {{std::string(all.empty() ? "LC_CTYPE" : "LC_ALL") + "=" + chosen}, {}};
}

// A stand-in editor that works in UTF-8 gets a UTF-8 copy with LF line
// ends; what the learner saves there comes back to the real file.
void EditWithStandIn(const std::string& name) {
  std::vector<Command> editors = Found(EditorCommands());
  if (editors.empty()) return;
  if (!programs::StandInPrograms().EditorsNeedUtf8Copy) {
    for (Command& c : editors) c.push_back(name);
    RunFirst(editors);
    return;
  }
  std::optional<EditorCopy> copy = PrepareEditorCopy(name);
  if (!copy) return;
  for (Command& c : editors) c.push_back(copy->Name);
  RunFirst(editors, EditorLocale());
  FinishEditorCopy(*copy);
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

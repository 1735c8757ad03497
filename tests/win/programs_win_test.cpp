// Child programs on Windows: the search along PATH, the command line a child
// reads back, its exit code and environment, and Notepad and the browser
// with no stand-ins and no UTF-8 copy.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/settings.h"
#include "external/editor_copy.h"
#include "external/fake_programs.h"
#include "external/launch.h"
#include "platform/programs.h"
#include "platform/scripted/scripted.h"
#include "support/os_helpers.h"

namespace fs = std::filesystem;

namespace {

class WinPrograms : public FakeProgramsTest {
 protected:
  void SetUp() override {
    FakeProgramsTest::SetUp();
    // dirbin: a directory named NOTEPAD.EXE; bin: the real one; and one in
    // the current directory as a trap.
    ASSERT_TRUE(fs::create_directories("dirbin/NOTEPAD.EXE"));
    Tool("bin/NOTEPAD.EXE");
    Tool("NOTEPAD.EXE");
  }
};

TEST_F(WinPrograms, SearchFollowsTheSystemsRuleAndNeverTheCurrentDirectoryUnasked) {
  struct Case {
    std::optional<std::string> path;
    std::string expected;
  };
  const std::string abs = fs::absolute("bin").string();
  const std::string drive = abs.substr(0, 2);  // "C:", the current drive
  const Case cases[] = {
      {std::nullopt, ""},  // no PATH: nothing, although .\NOTEPAD.EXE is there
      {"", ""},
      {"dirbin;nowhere", ""},
      {"dirbin;bin", "bin\\NOTEPAD.EXE"},
      {"bin\\", "bin\\NOTEPAD.EXE"},
      {"nowhere;bin;.", "bin\\NOTEPAD.EXE"},
      {abs, abs + "\\NOTEPAD.EXE"},
      {"\"" + abs + "\"", abs + "\\NOTEPAD.EXE"},
      // An empty entry names no directory at all.
      {";bin", "bin\\NOTEPAD.EXE"},
      {"dirbin;;", ""},
      {".;bin", ".\\NOTEPAD.EXE"},
      {"dirbin;.\\", ".\\NOTEPAD.EXE"},
      // A drive alone is the current directory of that drive: no backslash.
      {drive, drive + "NOTEPAD.EXE"},
  };
  for (const Case& c : cases) {
    std::optional<std::string_view> list;
    if (c.path) list = *c.path;
    EXPECT_EQ(programs::SearchPath("NOTEPAD.EXE", list), c.expected) << "PATH=" << c.path.value_or("(unset)");
  }
  // The system's names match in any letter case.
  EXPECT_EQ(programs::SearchPath("notepad.exe", std::string_view("bin")), "bin\\notepad.exe");
}

TEST_F(WinPrograms, FindProgramReadsPathAndTakesNamesWithADirectoryAsTheyStand) {
  SetEnv("PATH", dir_ + "\\nowhere;" + dir_ + "\\bin");
  EXPECT_EQ(programs::FindProgram("NOTEPAD.EXE"), dir_ + "\\bin\\NOTEPAD.EXE");
  EXPECT_EQ(programs::FindProgram(".\\NOTEPAD.EXE"), ".\\NOTEPAD.EXE");
  EXPECT_EQ(programs::FindProgram("bin/NOTEPAD.EXE"), "bin/NOTEPAD.EXE");
  EXPECT_EQ(programs::FindProgram("dirbin\\NOTEPAD.EXE"), "");
  EXPECT_EQ(programs::FindProgram("nowhere\\NOTEPAD.EXE"), "");
  UnsetEnv("PATH");
  EXPECT_EQ(programs::FindProgram("NOTEPAD.EXE"), "");
}

// Whatever an argument holds, the child reads it back as it was: blanks,
// quotes, backslashes before a quote or at the end, nothing at all, and
// characters beyond ASCII. No shell sees it.
TEST_F(WinPrograms, ChildReadsItsArgumentsBackAsTheyWere) {
  const std::vector<std::string> args = {
      "ZVNUEVO.TXT", "a b", "", "say \"hi\"", "back\\slash", "trail\\", "trail blank\\", "two\\\\\"quoted",
      "tab\there", "a & b | c > d", "%PATH%", "ni\xC3\xB1o \xE2\x82\xAC", "\\\\server\\share\\"};
  std::vector<std::string> argv{"bin\\NOTEPAD.EXE"};
  argv.insert(argv.end(), args.begin(), args.end());
  const int before = scripted::ChildSuspensions();
  EXPECT_EQ(programs::RunChild(argv), 0);
  std::string expected = "NOTEPAD.EXE";
  for (const auto& a : args) expected += " [" + a + "]";
  EXPECT_EQ(Calls(), expected + "\n");
  EXPECT_EQ(scripted::ChildSuspensions(), before + 1);
}

TEST_F(WinPrograms, ChildsExitCodeAndWhatCannotStart) {
  SetEnv("ZORVA_FAKE_EXIT", "7");
  EXPECT_EQ(programs::RunChild({"bin\\NOTEPAD.EXE"}), 7);
  // An exception's code is too large for an int.
  SetEnv("ZORVA_FAKE_EXIT", "-1073741819");
  EXPECT_EQ(programs::RunChild({"bin\\NOTEPAD.EXE"}), 255);
  UnsetEnv("ZORVA_FAKE_EXIT");
  WriteFileBytes("notaprogram.exe", "MZ but nothing more");
  EXPECT_EQ(programs::RunChild({"missing.exe"}), -1);
  EXPECT_EQ(programs::RunChild({"dirbin\\NOTEPAD.EXE"}), -1);
  EXPECT_EQ(programs::RunChild({"notaprogram.exe"}), -1);
  EXPECT_EQ(programs::RunChild({}), -1);
}

TEST_F(WinPrograms, ChildGetsTheEnvironmentWithTheChangesMade) {
  SetEnv("ZORVA_KEPT", "1");
  SetEnv("ZORVA_GONE", "2");
  struct Case {
    const char* var;
    programs::ChildEnvironment changes;
    std::string seen;
  } cases[] = {
      {"ZORVA_KEPT", {}, "ZORVA_KEPT=1"},
      {"ZORVA_GONE", {{}, {"ZORVA_GONE"}}, "ZORVA_GONE unset"},
      {"ZORVA_NEW", {{"ZORVA_NEW=x y"}, {}}, "ZORVA_NEW=x y"},
      // Names are the same in any letter case.
      {"ZORVA_KEPT", {{"zorva_kept=3"}, {}}, "ZORVA_KEPT=3"},
      {"ZORVA_KEPT", {{}, {"Zorva_Kept"}}, "ZORVA_KEPT unset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.var);
    WriteFileBytes("calls.txt", "");
    SetEnv("ZORVA_FAKE_ENV", c.var);
    EXPECT_EQ(programs::RunChild({"bin\\NOTEPAD.EXE"}, c.changes), 0);
    EXPECT_EQ(Calls(), "NOTEPAD.EXE " + c.seen + "\n");
  }
  // The program's own environment is as it was.
  EXPECT_EQ(programs::GetEnv("ZORVA_KEPT"), "1");
  EXPECT_EQ(programs::GetEnv("ZORVA_NEW"), std::nullopt);
  UnsetEnv("ZORVA_FAKE_ENV");
}

TEST_F(WinPrograms, GetEnvTellsAnEmptyValueFromNone) {
  UnsetEnv("ZORVA_UNSET");
  EXPECT_EQ(programs::GetEnv("ZORVA_UNSET"), std::nullopt);
  ASSERT_TRUE(SetEnvironmentVariableW(L"ZORVA_EMPTY", L""));
  EXPECT_EQ(programs::GetEnv("ZORVA_EMPTY"), "");
  ASSERT_TRUE(SetEnvironmentVariableW(L"ZORVA_WIDE", L"ni\u00f1o \u20ac"));
  EXPECT_EQ(programs::GetEnv("ZORVA_WIDE"), "ni\xC3\xB1o \xE2\x82\xAC");
}

// Notepad gets the file itself: no editor stands in for a missing one and
// no UTF-8 copy is made, nor taken back.
TEST_F(WinPrograms, NotepadGetsTheFileItselfAndNothingStandsIn) {
  const programs::StandIns& tools = programs::StandInPrograms();
  EXPECT_TRUE(tools.EditorVariables.empty() && tools.Editors.empty() && tools.Browsers.empty());
  EXPECT_EQ(tools.BrowserVariable, "");
  EXPECT_FALSE(tools.EditorsNeedUtf8Copy);

  const std::string text = "caf\xE9 > coffee\r\n";
  WriteFileBytes("ZVNUEVO.TXT", text);
  OpenInNotepad(ShortText("ZVNUEVO.TXT"));
  EXPECT_EQ(Calls(), "NOTEPAD.EXE [ZVNUEVO.TXT]\n");
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), text);
  EXPECT_FALSE(PathExists("ZVNUEVO.TXT.utf8"));

  // None on PATH (the one in the current directory does not count), and
  // editors named as on other systems: nothing runs.
  WriteFileBytes("calls.txt", "");
  fs::remove("bin/NOTEPAD.EXE");
  Tool("bin/nano.exe");
  Env("EDITOR", "nano.exe");
  OpenInNotepad(ShortText("ZVNUEVO.TXT"));
  EXPECT_EQ(Calls(), "");
  EXPECT_FALSE(PathExists("ZVNUEVO.TXT.utf8"));

  // A copy left by a run elsewhere stays for that system.
  WriteFileBytes("ZVNUEVO.TXT.utf8", "dog > perro\n");
  TakeBackEditorCopy("ZVNUEVO.TXT");
  TakeBackEditorCopies();
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), text);
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT.utf8"), "dog > perro\n");
}

TEST_F(WinPrograms, ExplorerGetsTheAddress) {
  Tool("bin/EXPLORER.EXE");
  OpenInBrowser(ShortText(settings::WebAddressFull));
  EXPECT_EQ(Calls(), "EXPLORER.EXE [" + std::string(settings::WebAddressFull) + "]\n");
  WriteFileBytes("calls.txt", "");
  fs::remove("bin/EXPLORER.EXE");
  Tool("bin/xdg-open.exe");
  Env("BROWSER", "xdg-open.exe");
  OpenInBrowser(ShortText(settings::WebAddressFull));
  EXPECT_EQ(Calls(), "");
}

}  // namespace

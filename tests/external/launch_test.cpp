#include "external/launch.h"

#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <string>

#include "console/command_bar.h"
#include "console/screen.h"
#include "console/settings.h"
#include "external/fake_programs.h"
#include "frame/cursor.h"
#include "platform/files.h"
#include "platform/mouse.h"
#include "platform/scripted/scripted.h"

namespace {

class LaunchTest : public FakeProgramsTest {
 protected:
  void SetUp() override {
    FakeProgramsTest::SetUp();
    ASSERT_EQ(mkdir("elsewhere", 0755), 0);
  }

  // What ResumeInput leaves behind, checked after the child.
  void BreakInputState() {
    mouse::Stop();
    SetCursorShape(HiddenCursorShape);
  }
  void ExpectInputResumed() {
    EXPECT_TRUE(scripted::MouseRunning());
    EXPECT_TRUE(scripted::PointerVisible());
    EXPECT_EQ(scripted::CursorShape(), NormalCursorShape);
  }
};

const std::string Nuevo = "\r\n\r\nPalabra > Traducci\xF3n#1, Traducci\xF3n#2, Traducci\xF3n#N\r\n";

TEST_F(LaunchTest, NotepadOnPathGetsTheRealFileAndTheWholeBarIsRedrawn) {
  WriteFileBytes("ZVNUEVO.TXT", Nuevo);
  Tool("bin/NOTEPAD.EXE");
  Tool("bin/nano");
  Tool("bin/vi");
  Env("EDITOR", "vi");
  ClearWindow(1, 1, 80, 25, 0);
  BreakInputState();
  int before = scripted::ChildSuspensions();

  OpenInNotepad("ZVNUEVO.TXT");

  EXPECT_EQ(Calls(), "NOTEPAD.EXE [ZVNUEVO.TXT]\n");
  EXPECT_EQ(scripted::ChildSuspensions(), before + 1);
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), Nuevo);
  EXPECT_FALSE(PathExists("ZVNUEVO.TXT.utf8"));
  EXPECT_EQ(scripted::RowText(20, 2, 79), KeyHelpLine().Str());
  EXPECT_EQ(scripted::RowText(23, BarSpots[7].X, BarSpots[7].X + BarSpots[7].Width - 1), settings::WebAddress);
  ExpectInputResumed();
}

TEST_F(LaunchTest, NotepadInTheCurrentDirectoryIsNotRunUnlessPathNamesIt) {
  WriteFileBytes("ZVNUEVO.TXT", Nuevo);
  Tool("NOTEPAD.EXE");
  Tool("bin/nano");
  OpenInNotepad("ZVNUEVO.TXT");
  EXPECT_EQ(Calls(), "nano [ZVNUEVO.TXT.utf8]\n");
  // Named by PATH, even after the directory of a stand-in, it is the one run.
  Env("PATH", bin_ + ":.");
  OpenInNotepad("ZVNUEVO.TXT");
  EXPECT_EQ(Calls(), "nano [ZVNUEVO.TXT.utf8]\nNOTEPAD.EXE [ZVNUEVO.TXT]\n");
}

TEST_F(LaunchTest, StandInEditorsInTheirOrder) {
  struct Case {
    const char* what;
    std::optional<std::string> visual, editor;
    bool nano, vi, notepadDir;
    std::string expected;
  };
  const std::string other = dir_ + "/elsewhere/ed2";
  const Case cases[] = {
      {"VISUAL first, its words split", "vis  -a\t-b", "ed", true, true, false, "vis [-a] [-b] [ZVNUEVO.TXT.utf8]\n"},
      {"then EDITOR", std::nullopt, "ed --flag", true, true, false, "ed [--flag] [ZVNUEVO.TXT.utf8]\n"},
      {"a VISUAL not found", "missing-tool", "ed", true, true, false, "ed [ZVNUEVO.TXT.utf8]\n"},
      {"an empty VISUAL", "", std::nullopt, true, true, false, "nano [ZVNUEVO.TXT.utf8]\n"},
      {"a path in EDITOR", std::nullopt, other + " -x", true, true, false, "ed2 [-x] [ZVNUEVO.TXT.utf8]\n"},
      {"then nano", std::nullopt, std::nullopt, true, true, false, "nano [ZVNUEVO.TXT.utf8]\n"},
      {"then vi", std::nullopt, std::nullopt, false, true, false, "vi [ZVNUEVO.TXT.utf8]\n"},
      {"a directory named NOTEPAD.EXE", std::nullopt, std::nullopt, true, false, true, "nano [ZVNUEVO.TXT.utf8]\n"},
      {"nothing at all", std::nullopt, std::nullopt, false, false, false, ""},
  };
  Tool("bin/vis");
  Tool("bin/ed");
  Tool(other);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes("ZVNUEVO.TXT", Nuevo);
    WriteFileBytes("calls.txt", "");
    unsetenv("VISUAL");
    unsetenv("EDITOR");
    if (c.visual) Env("VISUAL", *c.visual);
    if (c.editor) Env("EDITOR", *c.editor);
    std::remove("bin/nano");
    std::remove("bin/vi");
    rmdir("bin/NOTEPAD.EXE");
    if (c.nano) Tool("bin/nano");
    if (c.vi) Tool("bin/vi");
    if (c.notepadDir) mkdir("bin/NOTEPAD.EXE", 0755);
    BreakInputState();

    OpenInNotepad("ZVNUEVO.TXT");

    EXPECT_EQ(Calls(), c.expected);
    EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), Nuevo);
    EXPECT_FALSE(PathExists("ZVNUEVO.TXT.utf8"));
    ExpectInputResumed();
  }
}

TEST_F(LaunchTest, StandInEditorWorksInUtf8AndWhatItSavesComesBackAsWindows1252) {
  WriteFileBytes("ZVNUEVO.TXT", "caf\xE9 > ni\xF1o\r\nit\x92s\r\n");
  // The editor keeps what it was shown, then saves its own text.
  Tool("bin/nano",
       "cat \"$1\" > seen.txt\n"
       "printf 'café > niño\\nit’s\\nΩmega > x\\nlast' > \"$1\"\n");
  OpenInNotepad("ZVNUEVO.TXT");
  EXPECT_EQ(ReadFileBytes("seen.txt"), "café > niño\nit’s\n");
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), "caf\xE9 > ni\xF1o\r\nit\x92s\r\n?mega > x\r\nlast\r\n");
  EXPECT_FALSE(PathExists("ZVNUEVO.TXT.utf8"));
  EXPECT_FALSE(PathExists("ZVNUEVO.TXT.tmp"));
}

TEST_F(LaunchTest, FileIsLeftAloneWhenTheEditorSavesNothing) {
  // Line ends that a rewrite would change: only a real change may touch them.
  const std::string odd = "one\ntwo\r\nthree";
  WriteFileBytes("ZVLISTA.TXT", odd);
  struct stat before {};
  ASSERT_EQ(stat("ZVLISTA.TXT", &before), 0);
  Tool("bin/vi");
  OpenInNotepad("ZVLISTA.TXT");
  EXPECT_EQ(Calls(), "vi [ZVLISTA.TXT.utf8]\n");
  struct stat after {};
  ASSERT_EQ(stat("ZVLISTA.TXT", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadFileBytes("ZVLISTA.TXT"), odd);
}

TEST_F(LaunchTest, EditsToAReadOnlyFileStopTheProgramAndSurviveInTheCopy) {
  WriteFileBytes("ZVNUEVO.TXT", Nuevo);
  chmod("ZVNUEVO.TXT", 0444);
  Tool("bin/nano", "printf 'dog > perro\\n' >> \"$1\"\n");
  try {
    OpenInNotepad("ZVNUEVO.TXT");
    ADD_FAILURE() << "no run-time error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Code, 5);
  }
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), Nuevo);
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT.utf8"), "\n\nPalabra > Traducción#1, Traducción#2, Traducción#N\ndog > perro\n");
}

TEST_F(LaunchTest, StaleCopyLinkIsReplacedNotFollowed) {
  WriteFileBytes("ZVNUEVO.TXT", Nuevo);
  WriteFileBytes("victim", "keep");
  ASSERT_EQ(symlink("victim", "ZVNUEVO.TXT.utf8"), 0);
  Tool("bin/nano");
  OpenInNotepad("ZVNUEVO.TXT");
  EXPECT_EQ(Calls(), "nano [ZVNUEVO.TXT.utf8]\n");
  EXPECT_EQ(ReadFileBytes("victim"), "keep");
  EXPECT_FALSE(PathExists("ZVNUEVO.TXT.utf8"));
}

TEST_F(LaunchTest, BrowserAndItsStandInsAndOnlyTheWebLabelRedrawn) {
  const std::string address(settings::WebAddressFull);
  struct Case {
    const char* what;
    bool explorer;
    std::optional<std::string> browser;
    bool xdg;
    std::string expected;
  };
  const Case cases[] = {
      {"EXPLORER.EXE first", true, "br", true, "EXPLORER.EXE [" + address + "]\n"},
      {"then BROWSER", false, "br --new", true, "br [--new] [" + address + "]\n"},
      {"BROWSER as a list, %s for the address", false, "missing:br2 --url=%s -x", true,
       "br2 [--url=" + address + "] [-x]\n"},
      {"then xdg-open", false, std::nullopt, true, "xdg-open [" + address + "]\n"},
      {"BROWSER naming nothing", false, "missing", true, "xdg-open [" + address + "]\n"},
      {"nothing at all", false, std::nullopt, false, ""},
  };
  Tool("bin/br");
  Tool("bin/br2");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes("calls.txt", "");
    std::remove("bin/EXPLORER.EXE");
    std::remove("bin/xdg-open");
    if (c.explorer) Tool("bin/EXPLORER.EXE");
    if (c.xdg) Tool("bin/xdg-open");
    unsetenv("BROWSER");
    if (c.browser) Env("BROWSER", *c.browser);
    ClearWindow(1, 1, 80, 25, 0);
    BreakInputState();

    OpenInBrowser(ShortText(settings::WebAddressFull));

    EXPECT_EQ(Calls(), c.expected);
    EXPECT_EQ(scripted::RowText(23, BarSpots[7].X, BarSpots[7].X + BarSpots[7].Width - 1), settings::WebAddress);
    EXPECT_EQ(scripted::Fg(BarSpots[7].X, 23), 3);
    EXPECT_EQ(scripted::RowText(20), std::string(80, ' '));
    ExpectInputResumed();
  }
}

}  // namespace

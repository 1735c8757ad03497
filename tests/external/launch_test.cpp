#include "external/launch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/command_bar.h"
#include "console/screen.h"
#include "console/settings.h"
#include "external/editor_copy.h"
#include "external/fake_programs.h"
#include "frame/cursor.h"
#include "platform/files.h"
#include "platform/mouse.h"
#include "platform/scripted/scripted.h"

namespace {

// Adds to the fake programs a way to spoil the input state before a launch and to check it
// afterwards.
class LaunchTest : public FakeProgramsTest {
 protected:
  // The base class goes first because it prepares the directory in which "elsewhere" is made. That
  // directory is not on PATH, so a program in it is found only by its full path.
  void SetUp() override {
    FakeProgramsTest::SetUp();
    ASSERT_EQ(mkdir("elsewhere", 0755), 0);
  }

  // What ResumeInput leaves behind, checked after the child.
  void BreakInputState() {
    // Without this, ExpectInputResumed could pass on a state that was never disturbed.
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
  // Blanks the whole 80 by 25 screen, so text found on it later must have been drawn by the
  // command.
  ClearWindow(1, 1, 80, 25, 0);
  BreakInputState();
  // The count is compared as a difference, so suspensions from before this call do not matter.
  int before = scripted::ChildSuspensions();

  OpenInNotepad("ZVNUEVO.TXT");

  EXPECT_EQ(Calls(), "NOTEPAD.EXE [ZVNUEVO.TXT]\n");
  EXPECT_EQ(scripted::ChildSuspensions(), before + 1);
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), Nuevo);
  EXPECT_FALSE(PathExists("ZVNUEVO.TXT.utf8"));
  EXPECT_EQ(scripted::RowText(20, 2, 79), KeyHelpLine().Str());
  // The last column is inclusive, hence the minus 1: a spot at X 10 with Width 5 covers columns 10
  // to 14.
  EXPECT_EQ(scripted::RowText(23, BarSpots[7].X, BarSpots[7].X + BarSpots[7].Width - 1), settings::WebAddress);
  ExpectInputResumed();
}

TEST_F(LaunchTest, NotepadInTheCurrentDirectoryIsNotRunUnlessPathNamesIt) {
  WriteFileBytes("ZVNUEVO.TXT", Nuevo);
  // PATH names only bin at this point, so this program in the current directory must be passed
  // over in favour of nano.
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
    // nullopt leaves the variable unset, while "" sets it to nothing; both must lead on to the
    // next choice.
    std::optional<std::string> visual, editor;
    bool nano, vi, notepadDir;
    std::string expected;
  };
  // An absolute path outside PATH. The log shows only the last part of it, "ed2".
  const std::string other = dir_ + "/elsewhere/ed2";
  // The order is VISUAL, EDITOR, nano, vi, and a choice that is not found gives way to the next. A
  // value is split at runs of spaces and tabs, with the file added last: "vis  -a\t-b" runs vis
  // with -a, -b and the copy's name.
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
    // The fake programs append, so the log is emptied for each case.
    WriteFileBytes("calls.txt", "");
    unsetenv("VISUAL");
    unsetenv("EDITOR");
    if (c.visual) Env("VISUAL", *c.visual);
    if (c.editor) Env("EDITOR", *c.editor);
    // nano, vi and the NOTEPAD.EXE directory may remain from the case before; each case starts
    // without them and adds back what it asks for.
    std::remove("bin/nano");
    std::remove("bin/vi");
    rmdir("bin/NOTEPAD.EXE");
    if (c.nano) Tool("bin/nano");
    if (c.vi) Tool("bin/vi");
    // A directory with mode 0755 has its execute bits set, so a test of those bits alone would
    // take it for a program.
    if (c.notepadDir) mkdir("bin/NOTEPAD.EXE", 0755);
    BreakInputState();

    OpenInNotepad("ZVNUEVO.TXT");

    EXPECT_EQ(Calls(), c.expected);
    EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), Nuevo);
    // A copy never saved waits for a take-back: its editor may still save it.
    EXPECT_EQ(PathExists("ZVNUEVO.TXT.utf8"), !c.expected.empty());
    ExpectInputResumed();
    // The editor saved nothing, so this only removes the copy. The file stays as it was and the
    // next case starts clean.
    TakeBackEditorCopies();
    EXPECT_FALSE(PathExists("ZVNUEVO.TXT.utf8"));
    EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), Nuevo);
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
  // Every line ends in CR LF again, even "last", which was saved without a line end. The ’ returns
  // as byte 92, and Ω, which Windows-1252 lacks, becomes a question mark.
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
  // This vi only logs its call, so the copy keeps the text it was made with.
  Tool("bin/vi");
  OpenInNotepad("ZVLISTA.TXT");
  EXPECT_EQ(Calls(), "vi [ZVLISTA.TXT.utf8]\n");
  struct stat after {};
  ASSERT_EQ(stat("ZVLISTA.TXT", &after), 0);
  // An unchanged inode shows that the file was not replaced, not even by one with the same bytes.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadFileBytes("ZVLISTA.TXT"), odd);
  // Nor does the take-back of that unsaved copy at the end of the run.
  TakeBackEditorCopies();
  EXPECT_FALSE(PathExists("ZVLISTA.TXT.utf8"));
  ASSERT_EQ(stat("ZVLISTA.TXT", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadFileBytes("ZVLISTA.TXT"), odd);
}

TEST_F(LaunchTest, EditsToAFileMadeReadOnlyWaitInTheCopyAndTheProgramGoesOn) {
  WriteFileBytes("ZVNUEVO.TXT", Nuevo);
  // The learner's words are saved while the file turns read-only.
  Tool("bin/nano", "printf 'dog > perro\\n' >> \"$1\"\nchmod 0444 ZVNUEVO.TXT\n");
  // The text of Nuevo in UTF-8 with LF line ends, followed by the line the fake editor appends.
  const std::string withWords = "\n\nPalabra > Traducción#1, Traducción#2, Traducción#N\ndog > perro\n";
  BreakInputState();
  OpenInNotepad("ZVNUEVO.TXT");  // no run-time error
  ExpectInputResumed();
  EXPECT_EQ(scripted::RowText(20, 2, 79), KeyHelpLine().Str());
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), Nuevo);
  // The file refused the words, so the copy is now the only place that holds them and must not be
  // removed.
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT.utf8"), withWords);
  EXPECT_FALSE(PathExists("ZVNUEVO.TXT.tmp"));

  // Opened again, the editor is shown the words that are waiting.
  Tool("bin/nano", "cat \"$1\" > seen.txt\n");
  OpenInNotepad("ZVNUEVO.TXT");
  // The waiting copy is reused. One made anew from the file would lack the last line.
  EXPECT_EQ(ReadFileBytes("seen.txt"), withWords);
  TakeBackEditorCopies();  // as a run ends: the copy stays
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT.utf8"), withWords);

  // Once the file may be written, they come back into it.
  ASSERT_EQ(chmod("ZVNUEVO.TXT", 0644), 0);
  TakeBackEditorCopy("ZVNUEVO.TXT");
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), Nuevo + "dog > perro\r\n");
  EXPECT_FALSE(PathExists("ZVNUEVO.TXT.utf8"));
}

// Polls for a file that a child program writes when it is done.
bool AppearsWithin(const char* name, int seconds) {
  // Each round waits 20 ms, so 50 rounds make about a second: 10 seconds allow 500 looks.
  for (int i = 0; i < seconds * 50; ++i) {
    if (PathExists(name)) return true;
    usleep(20 * 1000);
  }
  return false;
}

TEST_F(LaunchTest, EditorsThatSaveLateOrNeverOrAtOnceLoseNoWords) {
  struct Case {
    const char* what;
    std::string editor;          // the fake editor's script; it makes "done" when it has saved
    std::string fileOnReturn;    // ZVNUEVO.TXT as the command returns
    bool copyOnReturn;
    std::string fileAfterImport; // once the import has taken the copy back
  };
  const std::string withWord = Nuevo + "perro > dog\r\n";
  // The first editor saves from a background subshell with its streams redirected, so the command
  // returns while the file and copy are still unchanged. The word reaches the file only through
  // the later take-back. The third saves before it returns, so its copy is already gone by then.
  const Case cases[] = {
      {"returns at once and saves a second later",
       "( sleep 1; printf 'perro > dog\\n' >> \"$1\"; : > done ) </dev/null >/dev/null 2>&1 &\n", Nuevo, true,
       withWord},
      {"never saves", ": > done\n", Nuevo, true, Nuevo},
      {"saves, then returns", "printf 'perro > dog\\n' >> \"$1\"\n: > done\n", withWord, false, withWord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes("ZVNUEVO.TXT", Nuevo);
    // A "done" left by the case before would end the wait below too early.
    std::remove("done");
    Tool("bin/nano", c.editor);

    OpenInNotepad("ZVNUEVO.TXT");
    EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), c.fileOnReturn);
    EXPECT_EQ(PathExists("ZVNUEVO.TXT.utf8"), c.copyOnReturn);

    // The scripts make "done" after their last write, so once it appears the copy is complete.
    // Taking it back sooner could miss the late word.
    ASSERT_TRUE(AppearsWithin("done", 10));
    TakeBackEditorCopy("ZVNUEVO.TXT");  // as the import begins
    EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), c.fileAfterImport);
    EXPECT_FALSE(PathExists("ZVNUEVO.TXT.utf8"));
    EXPECT_FALSE(PathExists("ZVNUEVO.TXT.tmp"));
  }
}

TEST_F(LaunchTest, ACopyOlderThanItsFileIsMadeAnew) {
  // A list shown and not saved, then written again by the next F4.
  WriteFileBytes("ZVLISTA.TXT", "old list\r\n");
  Tool("bin/vi", "cat \"$1\" > seen.txt\n");
  OpenInNotepad("ZVLISTA.TXT");
  EXPECT_EQ(ReadFileBytes("seen.txt"), "old list\n");
  WriteFileBytes("ZVLISTA.TXT", "new list\r\n");
  // The times are set by hand, the copy one second older than the file. Two quick writes could
  // share an instant, and a tie counts in favour of the copy.
  struct timespec copyTime[2] = {{1700000000, 0}, {1700000000, 0}}, fileTime[2] = {{1700000001, 0}, {1700000001, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "ZVLISTA.TXT.utf8", copyTime, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, "ZVLISTA.TXT", fileTime, 0), 0);
  OpenInNotepad("ZVLISTA.TXT");
  // Had the old copy been reused, the editor would have seen "old list" again.
  EXPECT_EQ(ReadFileBytes("seen.txt"), "new list\n");
  EXPECT_EQ(ReadFileBytes("ZVLISTA.TXT"), "new list\r\n");
}

TEST_F(LaunchTest, StaleCopyLinkIsReplacedNotFollowed) {
  WriteFileBytes("ZVNUEVO.TXT", Nuevo);
  WriteFileBytes("victim", "keep");
  ASSERT_EQ(symlink("victim", "ZVNUEVO.TXT.utf8"), 0);
  Tool("bin/nano");
  OpenInNotepad("ZVNUEVO.TXT");
  EXPECT_EQ(Calls(), "nano [ZVNUEVO.TXT.utf8]\n");
  // Writing through the link would have put the list's text into victim.
  EXPECT_EQ(ReadFileBytes("victim"), "keep");
  struct stat st {};
  // lstat looks at the name itself; stat would follow a remaining link and report victim, a
  // regular file, so the check would prove nothing.
  ASSERT_EQ(lstat("ZVNUEVO.TXT.utf8", &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  TakeBackEditorCopies();
  EXPECT_FALSE(PathExists("ZVNUEVO.TXT.utf8"));
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), Nuevo);
}

// The stand-in editor's locale, as the editor finds it in its environment.
class EditorLocaleTest : public LaunchTest {
 protected:
  static void SetUpTestSuite() {
    // A Spanish UTF-8 locale of the test's own, wherever the machine has
    // the sources to build one; the machine itself need not have it.
    char tmpl[] = "/tmp/zorva-locales-XXXXXX";
    // On failure locales_ stays empty and spanish_ false: the Spanish test skips itself and the
    // teardown removes nothing.
    if (mkdtemp(tmpl) == nullptr) return;
    locales_ = tmpl;
    std::string cmd = "localedef -i es_ES -f UTF-8 " + locales_ + "/es_ES.UTF-8 >/dev/null 2>&1";
    spanish_ = std::system(cmd.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    // An error while removing goes into the error code instead of being thrown, so cleaning up
    // cannot fail the suite.
    if (!locales_.empty()) std::filesystem::remove_all(locales_, ignored);
  }
  // The fake nano writes the locale it runs under to env.txt. The form ${LANG-unset} prints
  // "unset" only for a variable that does not exist; an empty one would print as empty.
  void SetUp() override {
    LaunchTest::SetUp();
    WriteFileBytes("ZVNUEVO.TXT", Nuevo);
    Tool("bin/nano",
         "printf 'LANG=%s\\nLC_ALL=%s\\nLC_CTYPE=%s\\n' \"${LANG-unset}\" \"${LC_ALL-unset}\" \"${LC_CTYPE-unset}\" > env.txt\n"
         "locale charmap >> env.txt 2>/dev/null\n");
  }

  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> learner;
    std::string editor;  // LANG, LC_ALL, LC_CTYPE and the character set it works in
  };
  void ExpectLocales(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // Cleared first, so that a case sees only the variables it lists and none from the case
      // before.
      for (const char* v : {"LANG", "LC_ALL", "LC_CTYPE"}) unsetenv(v);
      for (const auto& [name, value] : c.learner) setenv(name, value, 1);
      OpenInNotepad("ZVNUEVO.TXT");
      EXPECT_EQ(ReadFileBytes("env.txt"), c.editor);
      // Drops the unsaved copy, so the next case opens the file without one.
      TakeBackEditorCopies();
    }
  }

  // Static because the locale is built once for the suite, before any of its test objects exists,
  // and is then shared by them.
  static inline std::string locales_;
  static inline bool spanish_ = false;
};

// LC_ALL decides over LC_CTYPE, and LC_CTYPE over LANG. Where the result is no usable UTF-8
// locale, only one variable is changed: LC_CTYPE, or LC_ALL if that is set, since it would
// override LC_CTYPE. LANG=C thus stays and gains LC_CTYPE=C.UTF-8, while LC_ALL=POSIX itself
// becomes C.UTF-8.
TEST_F(EditorLocaleTest, AUtf8LocaleWhereTheLearnersIsNone) {
  ExpectLocales({
      {"LANG unset", {}, "LANG=unset\nLC_ALL=unset\nLC_CTYPE=C.UTF-8\nUTF-8\n"},
      {"LANG=C", {{"LANG", "C"}}, "LANG=C\nLC_ALL=unset\nLC_CTYPE=C.UTF-8\nUTF-8\n"},
      {"LC_ALL=POSIX decides", {{"LC_ALL", "POSIX"}, {"LANG", "C.UTF-8"}},
       "LANG=C.UTF-8\nLC_ALL=C.UTF-8\nLC_CTYPE=unset\nUTF-8\n"},
      {"a UTF-8 locale the machine lacks", {{"LANG", "xx_YY.UTF-8"}},
       "LANG=xx_YY.UTF-8\nLC_ALL=unset\nLC_CTYPE=C.UTF-8\nUTF-8\n"},
      {"the learner's UTF-8 locale as it is", {{"LANG", "C.UTF-8"}}, "LANG=C.UTF-8\nLC_ALL=unset\nLC_CTYPE=unset\nUTF-8\n"},
      {"LC_CTYPE decides over LANG", {{"LC_CTYPE", "C.utf8"}, {"LANG", "C"}},
       "LANG=C\nLC_ALL=unset\nLC_CTYPE=C.utf8\nUTF-8\n"},
  });
}

// With the Spanish locale at hand, the language is kept and only the character set changes:
// es_ES.ISO-8859-1 and es_ES@euro both lead to LC_CTYPE=es_ES.UTF-8. LC_ALL=C names no language,
// so it becomes C.UTF-8 even though LANG is Spanish.
TEST_F(EditorLocaleTest, TheLearnersLanguageInUtf8WhereTheMachineHasIt) {
  if (!spanish_) GTEST_SKIP() << "localedef or the es_ES locale sources are missing";
  // glibc looks for locales under LOCPATH, and the editor inherits it. The fixture saved the
  // learner's value and restores it at the end.
  setenv("LOCPATH", locales_.c_str(), 1);
  ExpectLocales({
      {"LANG=es_ES.UTF-8 is passed on", {{"LANG", "es_ES.UTF-8"}},
       "LANG=es_ES.UTF-8\nLC_ALL=unset\nLC_CTYPE=unset\nUTF-8\n"},
      {"LANG=es_ES.ISO-8859-1", {{"LANG", "es_ES.ISO-8859-1"}},
       "LANG=es_ES.ISO-8859-1\nLC_ALL=unset\nLC_CTYPE=es_ES.UTF-8\nUTF-8\n"},
      {"LANG=es_ES@euro", {{"LANG", "es_ES@euro"}}, "LANG=es_ES@euro\nLC_ALL=unset\nLC_CTYPE=es_ES.UTF-8\nUTF-8\n"},
      {"LC_ALL=C over LANG=es_ES.UTF-8", {{"LC_ALL", "C"}, {"LANG", "es_ES.UTF-8"}},
       "LANG=es_ES.UTF-8\nLC_ALL=C.UTF-8\nLC_CTYPE=unset\nUTF-8\n"},
  });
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
  // BROWSER may list commands separated by colons, tried in turn. In "missing:br2 --url=%s -x" the
  // first is not found, so br2 runs with the address in place of %s. A command without %s, such as
  // "br --new", gets the address as its last argument.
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
    // Both programs may remain from the case before and would be chosen ahead of what this case
    // expects.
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
    // The key help line stays blank, unlike after OpenInNotepad, which shows that the rest of the
    // bar was not redrawn.
    EXPECT_EQ(scripted::RowText(20), std::string(80, ' '));
    ExpectInputResumed();
  }
}

}  // namespace

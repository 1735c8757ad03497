#include "platform/programs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/scripted/scripted.h"
#include "platform/signals.h"
#include "support/fixture.h"

namespace {

void MakeScript(const std::string& path, const std::string& body, mode_t mode = 0755) {
  WriteFileBytes(path, "#!/bin/sh\n" + body);
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

class ProgramsTest : public ZorvaTest {};

class ProgramSearchTest : public ZorvaTest {
 protected:
  void SetUp() override {
    ZorvaTest::SetUp();
    // dirbin: a directory named NOTEPAD.EXE; plain: the file without a run
    // bit; bin: the real one; and one in the current directory as a trap.
    for (const char* d : {"dirbin", "dirbin/NOTEPAD.EXE", "plain", "bin"}) ASSERT_EQ(mkdir(d, 0755), 0);
    MakeScript("plain/NOTEPAD.EXE", "exit 0\n", 0644);
    MakeScript("bin/NOTEPAD.EXE", "exit 0\n");
    MakeScript("NOTEPAD.EXE", "exit 0\n");
  }
};

TEST_F(ProgramSearchTest, FollowsPosixRulesAndNeverTheCurrentDirectoryUnasked) {
  struct Case {
    std::optional<std::string> path;
    std::string expected;
  };
  const std::string abs = dir_ + "/bin";
  const Case cases[] = {
      {std::nullopt, ""},  // no PATH: nothing, although ./NOTEPAD.EXE is there
      {"", ""},
      {"dirbin:plain", ""},
      {"dirbin:plain:bin", "bin/NOTEPAD.EXE"},
      {"bin/", "bin/NOTEPAD.EXE"},
      {"nowhere:bin:.", "bin/NOTEPAD.EXE"},
      {abs, abs + "/NOTEPAD.EXE"},
      {abs + "/", abs + "/NOTEPAD.EXE"},
      {"dirbin::bin", "./NOTEPAD.EXE"},
      {":bin", "./NOTEPAD.EXE"},
      {"plain:", "./NOTEPAD.EXE"},
      {".:bin", "./NOTEPAD.EXE"},
      {"./", "./NOTEPAD.EXE"},
  };
  for (const Case& c : cases) {
    std::optional<std::string_view> list;
    if (c.path) list = *c.path;
    EXPECT_EQ(programs::SearchPath("NOTEPAD.EXE", list), c.expected) << "PATH=" << c.path.value_or("(unset)");
  }
  // Names are matched as they are spelt.
  EXPECT_EQ(programs::SearchPath("notepad.exe", std::string_view("bin")), "");
}

TEST_F(ProgramSearchTest, FindProgramReadsPathAndTakesSlashedNamesAsTheyStand) {
  std::optional<std::string> saved = programs::GetEnv("PATH");
  setenv("PATH", (dir_ + "/plain:" + dir_ + "/bin").c_str(), 1);
  EXPECT_EQ(programs::FindProgram("NOTEPAD.EXE"), dir_ + "/bin/NOTEPAD.EXE");
  EXPECT_EQ(programs::FindProgram("./NOTEPAD.EXE"), "./NOTEPAD.EXE");
  EXPECT_EQ(programs::FindProgram("plain/NOTEPAD.EXE"), "");
  EXPECT_EQ(programs::FindProgram("dirbin/NOTEPAD.EXE"), "");
  unsetenv("PATH");
  EXPECT_EQ(programs::FindProgram("NOTEPAD.EXE"), "");
  if (saved) setenv("PATH", saved->c_str(), 1);
}

TEST(ProgramWords, SplitOnBlanksAndTabsWithoutQuoting) {
  using V = std::vector<std::string>;
  EXPECT_EQ(programs::SplitWords("  vim\t-u  NONE "), (V{"vim", "-u", "NONE"}));
  EXPECT_EQ(programs::SplitWords("emacs -nw 'a b'"), (V{"emacs", "-nw", "'a", "b'"}));
  EXPECT_EQ(programs::SplitWords(" \t "), V{});
}

TEST_F(ProgramsTest, ChildGetsItsArgumentsVerbatimWithoutAShell) {
  MakeScript("rec", "for a in \"$0\" \"$@\"; do printf '[%s]\\n' \"$a\"; done > args.txt\nexit 3\n");
  const std::string tricky = "a b; touch pwned $(touch pwned2) *";
  int before = scripted::ChildSuspensions();
  EXPECT_EQ(programs::RunChild({"./rec", "ZVNUEVO.TXT", tricky}), 3);
  EXPECT_EQ(ReadFileBytes("args.txt"), "[./rec]\n[ZVNUEVO.TXT]\n[" + tricky + "]\n");
  EXPECT_FALSE(PathExists("pwned"));
  EXPECT_FALSE(PathExists("pwned2"));
  EXPECT_EQ(scripted::ChildSuspensions(), before + 1);
}

TEST_F(ProgramsTest, ChildThatCannotStartIsMinusOneAndSignalsAreReported) {
  MakeScript("noexec", "exit 0\n", 0644);
  WriteFileBytes("noshebang", "exit 0\n");
  chmod("noshebang", 0755);
  MakeScript("killed", "kill -TERM $$\n");
  EXPECT_EQ(programs::RunChild({"./missing"}), -1);
  EXPECT_EQ(programs::RunChild({"./noexec"}), -1);
  EXPECT_EQ(programs::RunChild({"./noshebang"}), -1);
  EXPECT_EQ(programs::RunChild({}), -1);
  EXPECT_EQ(programs::RunChild({"./killed"}), 128 + SIGTERM);
}

TEST_F(ProgramsTest, InterruptKeysDuringTheChildDoNotReachTheProgram) {
  // The child sends SIGINT to its parent, as Ctrl-C at the terminal would
  // reach the whole foreground group; the program must live on.
  MakeScript("ctrlc", "kill -INT $PPID\nexit 0\n");
  struct sigaction old {};
  sigaction(SIGINT, nullptr, &old);
  EXPECT_EQ(programs::RunChild({"./ctrlc"}), 0);
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, old.sa_handler);  // put back afterwards
}

// What the program (a death-test child here) makes of an ending signal that
// arrives while a child runs: 0 when RunChild passed it on, reaped the child
// (which left `heard` in heard.txt) and then ended the program by that very
// signal.
int EndingSignalDuringAChild(const char* script, int sig, const std::string& heard) {
  signals::Install();
  try {
    programs::RunChild({script});
  } catch (const signals::Interrupted& e) {
    const auto pid = static_cast<pid_t>(std::strtol(ReadFileBytes("pid.txt").c_str(), nullptr, 10));
    bool gone = pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
    if (e.Signal != sig) return 3;
    if (!gone) return 4;
    if (ReadFileBytes("heard.txt") != heard) return 5;
    return 0;
  }
  return 2;
}

TEST_F(ProgramsTest, EndingSignalWhileAChildRunsEndsTheChildThenTheProgram) {
  // Each child sends the signal to the program itself, then waits half a
  // minute and says so, unless something ended it first. (Short sleeps, so
  // that a trap runs soon and nothing outlives the script.)
  const std::string wait = "i=0; while [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\necho finished > heard.txt\n";
  const std::string obliging =
      "echo $$ > pid.txt\ntrap 'echo TERM > heard.txt; exit 0' TERM\ntrap 'echo HUP > heard.txt; exit 0' HUP\n";
  struct Case {
    const char* name;
    std::string body;
    int sig;
    std::string heard;
  } cases[] = {
      {"obliging", obliging + "kill -TERM $PPID\n" + wait, SIGTERM, "TERM\n"},
      {"hungup", obliging + "kill -HUP $PPID\n" + wait, SIGHUP, "HUP\n"},
      // Ignores what it is passed: killed after a short grace, so it never finishes.
      {"stubborn", "echo $$ > pid.txt\ntrap '' TERM\nkill -TERM $PPID\n" + wait, SIGTERM, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unlink("heard.txt");
    MakeScript(c.name, c.body);
    const std::string path = std::string("./") + c.name;
    EXPECT_EXIT(std::_Exit(EndingSignalDuringAChild(path.c_str(), c.sig, c.heard)), testing::ExitedWithCode(0), "");
  }
}

TEST_F(ProgramsTest, ProgramAskedToEndStartsNoChild) {
  MakeScript("child", "touch ran\n");
  EXPECT_EXIT(
      {
        signals::Install();
        ::raise(SIGTERM);
        int code = 3;
        try {
          programs::RunChild({"./child"});
        } catch (const signals::Interrupted& e) {
          code = e.Signal == SIGTERM ? 0 : 1;
        }
        std::_Exit(code);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_FALSE(PathExists("ran"));
}

}  // namespace

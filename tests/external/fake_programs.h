// Tests that start child programs: a private PATH holding only the programs
// a test puts there, each of which records its call in calls.txt.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/fixture.h"
#include "support/os_helpers.h"

class FakeProgramsTest : public ZorvaTest {
 protected:
  void SetUp() override {
    ZorvaTest::SetUp();
    // The locale too: what a stand-in editor is given depends on it.
    for (const char* v : {"PATH", "VISUAL", "EDITOR", "BROWSER", "LANG", "LC_ALL", "LC_CTYPE", "LOCPATH"}) {
      const char* now = std::getenv(v);
      saved_.push_back({v, now ? std::optional<std::string>(now) : std::nullopt});
      UnsetEnv(v);
    }
    ASSERT_TRUE(std::filesystem::create_directory("bin"));
    bin_ = dir_ + "/bin";
    SetEnv("PATH", bin_);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) SetEnv(name, *value);
      else UnsetEnv(name);
    }
    ZorvaTest::TearDown();
  }

  // A program that appends its name and arguments, "NAME [arg] [arg]", as
  // one line to calls.txt in its working directory; `extra` (shell commands,
  // POSIX only) runs after that.
  void Tool(const std::string& path, const std::string& extra = "") { MakeFakeProgram(path, extra); }
  // The same, keeping a copy of the file it was given in shown.txt.
  void ShowingTool(const std::string& path) { MakeShowingProgram(path); }
  void Env(const char* name, const std::string& value) { SetEnv(name, value); }
  std::string Calls() { return ReadFileBytes("calls.txt"); }

  std::string bin_;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

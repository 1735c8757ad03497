// Tests that start child programs: a private PATH holding only the programs
// a test puts there, each of which records its call in calls.txt.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/fixture.h"

class FakeProgramsTest : public ZorvaTest {
 protected:
  void SetUp() override {
    ZorvaTest::SetUp();
    // The locale too: what a stand-in editor is given depends on it.
    for (const char* v : {"PATH", "VISUAL", "EDITOR", "BROWSER", "LANG", "LC_ALL", "LC_CTYPE", "LOCPATH"}) {
      const char* now = std::getenv(v);
      saved_.push_back({v, now ? std::optional<std::string>(now) : std::nullopt});
      unsetenv(v);
    }
    ASSERT_EQ(mkdir("bin", 0755), 0);
    bin_ = dir_ + "/bin";
    setenv("PATH", bin_.c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    ZorvaTest::TearDown();
  }

  // A program that appends its name and arguments, "NAME [arg] [arg]", as
  // one line to calls.txt in its working directory; `extra` runs after that.
  void Tool(const std::string& path, const std::string& extra = "") {
    std::string tag = path.substr(path.rfind('/') + 1);
    WriteFileBytes(path, "#!/bin/sh\nPATH=/usr/bin:/bin\n{ printf '%s' '" + tag +
                             "'; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; printf '\\n'; } >> calls.txt\n" +
                             extra);
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }
  void Env(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
  std::string Calls() { return ReadFileBytes("calls.txt"); }

  std::string bin_;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

/*
 * Sets environment variables and writes small shell scripts that stand in for outside programs and
 * log their calls.
 */
#include "support/os_helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "support/fixture.h"

void SetEnv(const std::string& name, const std::string& value) { setenv(name.c_str(), value.c_str(), 1); }
void UnsetEnv(const std::string& name) { unsetenv(name.c_str()); }

void MakeFakeProgram(const std::string& path, const std::string& extra) {
  std::string tag = path.substr(path.rfind('/') + 1);
  // The script sets its own PATH because HideChildPrograms points the inherited one at nothing,
  // and the `cat` in `extra` must still be found.
  WriteFileBytes(path, "#!/bin/sh\nPATH=/usr/bin:/bin\n{ printf '%s' '" + tag +
                           "'; for a in \"$@\"; do printf ' [%s]' \"$a\"; done; printf '\\n'; } >> calls.txt\n" + extra);
  ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

void MakeShowingProgram(const std::string& path) { MakeFakeProgram(path, "cat \"$1\" > shown.txt\n"); }

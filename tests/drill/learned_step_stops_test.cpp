// The step of an entry from 13 hits to 14 stopped at any of its calls, by a
// kill or a power cut: when the entry is next learned, it is in ZVCOPIA.TXT
// exactly once; a step that ended is on the disk. Appends of two programs
// to one shared ZVCOPIA.TXT all arrive.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "drill/grade.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "store/vocab_file.h"
#include "support/child.h"
#include "support/faulty_os.h"
#include "support/fixture.h"
#include "text/learned_copy.h"

namespace {

namespace fs = std::filesystem;
using faulty_os::Mode;

const std::string Line = "Red > Rojo";

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class LearnedStepStops : public ZorvaTest {
 protected:
  static void Prepare() {
    WriteVocabulary({{HeaderText().Str(), 0}, {"Before > Antes", 5}, {Line, 13}, {"After > Despues", 7}});
    EnsureLearnedCopyFile();
    WriteStudyLogHeader();
  }

  // The entry at record 2 answered right, as the study loop leaves it.
  static void LearnRecordTwo() {
    Seek(VocabFile, 2);
    VocabRecord r;
    Read(VocabFile, &r);
    uint8_t attempts = 0;
    GradeAnswer(ShortText("rojo"), r, ShortText(Line), attempts);
  }

  static void OpenForStep() {
    Assign(VocabFile, file_names::Vocabulary, sizeof(VocabRecord));
    if (TryReset(VocabFile) != 0) RunError(2, "test open");
  }
};

TEST_F(LearnedStepStops, StoppedAnywhereTheEntryIsCopiedOnce) {
  Prepare();
  long calls = 0;
  ASSERT_EQ(child::Run(
                [] {
                  OpenForStep();
                  faulty_os::Arm(Mode::Off, 0);
                  LearnRecordTwo();
                },
                &calls),
            0);
  ASSERT_GT(calls, 2);
  int runs = 0;
  for (Mode mode : {Mode::Kill, Mode::PowerCut}) {
    // A power cut one call past the step: what the step has flushed.
    for (long n = 1; n <= calls + 1; ++n) {
      const std::string when = std::string(mode == Mode::Kill ? "kill" : "power cut") + " at call " +
                               std::to_string(n) + " of " + std::to_string(calls);
      SCOPED_TRACE(when);
      for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
      Prepare();
      const int code = child::Run([mode, n] {
        OpenForStep();
        faulty_os::Arm(mode, n);
        LearnRecordTwo();
        FileSize(VocabFile);  // the call after the step
        faulty_os::Disarm();
      });
      ++runs;
      ASSERT_EQ(code, mode == Mode::Kill ? faulty_os::KillExit : faulty_os::PowerCutExit);
      const bool stepEnded = n > calls;
      if (stepEnded) {
        EXPECT_EQ(ReadVocabulary()[2].Hits, LearnedHits) << "the 14 was not on the disk";
      }

      // The next start; the entry is learned again where it still says 13.
      ASSERT_EQ(child::Run([] {
                  OpenVocabulary();
                  EnsureLearnedCopyFile();
                  RecoverLearnedStep();
                  WriteStudyLogHeader();
                  auto records = ReadVocabulary();
                  if (records[2].Hits == 13) LearnRecordTwo();
                  Close(VocabFile);
                }),
                0);
      EXPECT_EQ(ReadVocabulary()[2].Hits, LearnedHits);
      EXPECT_EQ(Count(ReadFileBytes(file_names::LearnedCopy), Line + "\r\n"), 1u);
      if (HasFailure()) return;
    }
  }
  std::printf("[          ] %d stopped steps\n", runs);
}

// Stopped after the copy but before the 14, then another entry learned
// first in the next run: the stopped one is still copied once.
TEST_F(LearnedStepStops, AnotherEntryLearnedFirstAfterTheStop) {
  for (long n = 1;; ++n) {
    ASSERT_LT(n, 100);
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    WriteVocabulary({{HeaderText().Str(), 0}, {"Before > Antes", 13}, {Line, 13}});
    EnsureLearnedCopyFile();
    WriteStudyLogHeader();
    ASSERT_EQ(child::Run([n] {
                OpenForStep();
                faulty_os::Arm(Mode::Kill, n);
                LearnRecordTwo();
              }),
              faulty_os::KillExit);
    if (Count(ReadFileBytes(file_names::LearnedCopy), Line + "\r\n") == 1) {
      ASSERT_EQ(ReadVocabulary()[2].Hits, 13);
      break;
    }
  }
  ASSERT_EQ(child::Run([] {
              OpenVocabulary();
              EnsureLearnedCopyFile();
              RecoverLearnedStep();
              WriteStudyLogHeader();
              Seek(VocabFile, 1);
              VocabRecord r;
              Read(VocabFile, &r);
              uint8_t attempts = 0;
              GradeAnswer(ShortText("antes"), r, ShortText("Before > Antes"), attempts);
              LearnRecordTwo();
              Close(VocabFile);
            }),
            0);
  const std::string copy = ReadFileBytes(file_names::LearnedCopy);
  EXPECT_EQ(Count(copy, Line + "\r\n"), 1u);
  EXPECT_EQ(Count(copy, "Before > Antes\r\n"), 1u);
}

// Another program appending at the very moment of each call of ours, as
// one without the lock would: its line and ours both arrive whole, and at
// our write the file is locked.
int otherFd = -1;
volatile sig_atomic_t lockedAtCall = -1;
volatile sig_atomic_t oursThere = 0;

void OtherWriter(int) {
  const int e = errno;
  char buf[256];
  ssize_t n = pread(otherFd, buf, sizeof buf, 0);
  oursThere = n > 0 && memmem(buf, static_cast<size_t>(n), "ours", 4) != nullptr;
  lockedAtCall = flock(otherFd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  if (!lockedAtCall) flock(otherFd, LOCK_UN);
  (void)!write(otherFd, "other\r\n", 7);
  errno = e;
}

// A learned entry whose text is the copy's last line already (duplicates
// are allowed) is copied all the same: the step is told by its intent, not
// by comparing text, also in the run after a stop that left nothing.
TEST_F(LearnedStepStops, ADuplicateOfTheCopysLastLineIsCopiedToo) {
  Prepare();
  AppendLine(file_names::LearnedCopy, Line);
  const std::string before = ReadFileBytes(file_names::LearnedCopy);
  ASSERT_EQ(child::Run([] {
              OpenVocabulary();
              EnsureLearnedCopyFile();
              RecoverLearnedStep();
              LearnRecordTwo();
              Close(VocabFile);
            }),
            0);
  EXPECT_EQ(ReadFileBytes(file_names::LearnedCopy), before + Line + "\r\n");
  EXPECT_EQ(ReadVocabulary()[2].Hits, LearnedHits);
  EXPECT_FALSE(PathExists(file_names::LearnedStep));
}

// The read-only rule holds for root too: a ZVCOPIA.TXT without write
// permission stops the step with error 5, the record still at 13.
TEST_F(LearnedStepStops, AReadOnlyCopyStopsTheStepAlsoForRoot) {
  Prepare();
  const std::string before = ReadFileBytes(file_names::LearnedCopy);
  ASSERT_EQ(chmod(file_names::LearnedCopy, 0444), 0);
  ASSERT_EQ(child::Run([] {
              OpenForStep();
              LearnRecordTwo();
            }),
            5);
  EXPECT_EQ(ReadFileBytes(file_names::LearnedCopy), before);
  EXPECT_EQ(ReadVocabulary()[2].Hits, 13);
}

TEST_F(LearnedStepStops, AnAppendGoesToTheEndAsTheSystemSeesItUnderALock) {
  struct sigaction act {}, old {};
  act.sa_handler = OtherWriter;
  sigemptyset(&act.sa_mask);
  ASSERT_EQ(sigaction(SIGTERM, &act, &old), 0);
  bool sawOurWrite = false;
  for (long n = 1;; ++n) {
    SCOPED_TRACE("the other line before call " + std::to_string(n));
    WriteFileBytes("L.TXT", "head\r\n");
    otherFd = open("L.TXT", O_RDWR | O_APPEND | O_CLOEXEC);
    ASSERT_GE(otherFd, 0);
    lockedAtCall = -1;
    faulty_os::Arm(Mode::Signal, n);
    AppendLine("L.TXT", "ours");
    const bool fired = faulty_os::Fired();
    faulty_os::Disarm();
    close(otherFd);
    const std::string now = ReadFileBytes("L.TXT");
    if (!fired) {
      EXPECT_EQ(now, "head\r\nours\r\n");
      break;
    }
    EXPECT_TRUE(now == "head\r\nother\r\nours\r\n" || now == "head\r\nours\r\nother\r\n") << now;
    // The last call before our line is in is the write itself.
    if (!oursThere && now == "head\r\nother\r\nours\r\n" && lockedAtCall == 1) sawOurWrite = true;
  }
  sigaction(SIGTERM, &old, nullptr);
  EXPECT_TRUE(sawOurWrite) << "our write was never made under the lock";
}

TEST_F(LearnedStepStops, TwoProgramsSharingOneCopyLoseNoLine) {
  constexpr int Each = 300;
  fs::create_directories("shared");
  fs::create_directories("a");
  fs::create_directories("b");
  WriteFileBytes("shared/ZVCOPIA.TXT", "head\r\n");
  fs::create_symlink("../shared/ZVCOPIA.TXT", "a/ZVCOPIA.TXT");
  fs::create_symlink("../shared/ZVCOPIA.TXT", "b/ZVCOPIA.TXT");
  std::vector<pid_t> children;
  for (const char* folder : {"a", "b"}) {
    pid_t pid = fork();
    if (pid == 0) {
      int code = 0;
      try {
        if (chdir(folder) != 0) _exit(1);
        for (int k = 0; k < Each; ++k) AppendLearnedEntry(ShortText(std::string(folder) + " " + std::to_string(k) + " > x"));
      } catch (...) {
        code = 1;
      }
      _exit(code);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const std::string copy = ReadFileBytes("shared/ZVCOPIA.TXT");
  EXPECT_EQ(Count(copy, "\r\n"), 1u + 2 * Each);
  for (const char* folder : {"a", "b"})
    for (int k = 0; k < Each; ++k)
      ASSERT_EQ(Count(copy, std::string("\n").append(folder).append(" ").append(std::to_string(k)).append(" > x\r\n")), 1u)
          << folder << k;
}

}  // namespace

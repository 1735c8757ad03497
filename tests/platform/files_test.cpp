// The file layer on its own: replacements, appends, reads of names that are
// no regular file, the vocabulary lock.
#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "support/faulty_os.h"
#include "support/fixture.h"

namespace {

class FilesTest : public ZorvaTest {
 protected:
  void TearDown() override {
    faulty_os::Disarm();
    ZorvaTest::TearDown();
  }
};

faulty_os::Folder FolderOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

int CodeOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const RuntimeError& e) {
    return e.Code;
  }
  return 0;
}

TEST_F(FilesTest, ReplacementWritesAsideThenTakesTheName) {
  WriteFileBytes("T.TXT", "old");
  chmod("T.TXT", 0640);
  {
    Replacement r("T.TXT", "T.TMP");
    r.WriteLine("new");
    EXPECT_EQ(ReadFileBytes("T.TXT"), "old");  // nothing shows before the commit
    r.Commit();
  }
  EXPECT_EQ(ReadFileBytes("T.TXT"), "new\r\n");
  EXPECT_FALSE(PathExists("T.TMP"));
  struct stat st;
  ASSERT_EQ(stat("T.TXT", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << "the learner's access rights stay";
}

TEST_F(FilesTest, ReplacementThatIsNotCommittedLeavesNothing) {
  WriteFileBytes("T.TXT", "old");
  try {
    Replacement r("T.TXT", "T.TMP");
    r.Write("half");
    RunError(101, "write T.TMP");
  } catch (const RuntimeError&) {
  }
  EXPECT_EQ(ReadFileBytes("T.TXT"), "old");
  EXPECT_FALSE(PathExists("T.TMP"));
}

// A learner's file kept elsewhere through links: the file at the end of the
// links changes, the links stay, and it is that folder which is flushed.
TEST_F(FilesTest, ReplacementThroughLinksChangesTheTargetAndFlushesItsFolder) {
  ASSERT_EQ(mkdir("usb", 0755), 0);
  ASSERT_EQ(mkdir("usb/words", 0755), 0);
  WriteFileBytes("usb/words/list.txt", "old");
  ASSERT_EQ(symlink("words/list.txt", "usb/link2"), 0);  // relative to its own folder
  ASSERT_EQ(symlink("usb/link2", "T.TXT"), 0);
  faulty_os::TakeFlushedFolders();
  {
    Replacement r("T.TXT", "T.TMP");
    r.Write("new");
    r.Commit();
  }
  EXPECT_EQ(ReadFileBytes("usb/words/list.txt"), "new");
  struct stat st;
  ASSERT_EQ(lstat("T.TXT", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(lstat("usb/link2", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_FALSE(PathExists("usb/words/T.TMP"));
  EXPECT_FALSE(PathExists("T.TMP"));
  std::vector<faulty_os::Folder> flushed = faulty_os::TakeFlushedFolders();
  EXPECT_EQ(flushed, std::vector<faulty_os::Folder>{FolderOf("usb/words")});
}

TEST_F(FilesTest, ReplacementRefusesWhatIsNoWritableRegularFile) {
  ASSERT_EQ(mkdir("DIR.TXT", 0755), 0);
  ASSERT_EQ(mkfifo("FIFO.TXT", 0644), 0);
  WriteFileBytes("RO.TXT", "keep");
  chmod("RO.TXT", 0444);
  for (const char* name : {"DIR.TXT", "FIFO.TXT", "RO.TXT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(CodeOf([&] { Replacement r(name, "X.TMP"); }), dos_error::AccessDenied);
    EXPECT_FALSE(PathExists("X.TMP"));
  }
  EXPECT_EQ(ReadFileBytes("RO.TXT"), "keep");
}

TEST_F(FilesTest, StaleTemporaryIsRemovedNotFollowed) {
  WriteFileBytes("victim", "must stay");
  ASSERT_EQ(symlink("victim", "T.TMP"), 0);
  Replacement r("T.TXT", "T.TMP");
  r.Write("new");
  r.Commit();
  EXPECT_EQ(ReadFileBytes("victim"), "must stay");
  EXPECT_EQ(ReadFileBytes("T.TXT"), "new");
}

// Nothing that could block is ever opened: a FIFO with no writer would hang
// a read, one with no reader an append.
TEST_F(FilesTest, NamesThatAreNoRegularFileAreRefusedAtOnce) {
  ASSERT_EQ(mkfifo("F", 0644), 0);
  ASSERT_EQ(mkdir("D", 0755), 0);
  for (const char* name : {"F", "D"}) {
    SCOPED_TRACE(name);
    TextFile t;
    EXPECT_EQ(TryOpenRead(t, name), dos_error::AccessDenied);
    RecordFile r;
    Assign(r, name, 257);
    EXPECT_EQ(TryReset(r), dos_error::AccessDenied);
    EXPECT_EQ(CodeOf([&] { AppendLine(name, "x"); }), dos_error::AccessDenied);
    std::string bytes;
    EXPECT_FALSE(ReadWholeFile(name, bytes));
    EXPECT_FALSE(FileExists(name));
  }
}

TEST_F(FilesTest, AppendedLineIsWholeOrCutBack) {
  WriteFileBytes("L.TXT", "first\r\n");
  AppendLine("L.TXT", "second");
  EXPECT_EQ(ReadFileBytes("L.TXT"), "first\r\nsecond\r\n");
  // Each call of the append failing in turn: the file is as before, or it
  // has the whole line, never a part of it.
  for (long n = 1;; ++n) {
    WriteFileBytes("L.TXT", "first\r\n");
    faulty_os::Arm(faulty_os::Mode::Fail, n, ENOSPC);
    int code = CodeOf([] { AppendLine("L.TXT", "second"); });
    bool fired = faulty_os::Fired();
    faulty_os::Disarm();
    std::string now = ReadFileBytes("L.TXT");
    if (code == 0) {
      EXPECT_EQ(now, "first\r\nsecond\r\n") << "call " << n;
    } else {
      EXPECT_EQ(now, "first\r\n") << "call " << n;
    }
    if (!fired) break;
  }
  EXPECT_EQ(CodeOf([] { AppendLine("MISSING.TXT", "x"); }), dos_error::FileNotFound);
}

// A removal reports what stops it, the removal itself or the flush of its
// folder, which a durable removal (the journal's) relies on; calls counted
// as the removal makes them: the unlink, the folder's open, its flush.
// Any one call of a removal failing: success is reported only with the name
// gone, and a failure of the folder's flush after the name has gone is
// reported too (a power cut could bring the name back); a folder that
// cannot be flushed at all (EINVAL) is no failure.
TEST_F(FilesTest, RemovalReportsWhatFails) {
  long calls = 0;
  WriteFileBytes("J", "journal");
  faulty_os::Arm(faulty_os::Mode::Off, 0);
  ASSERT_EQ(RemoveFile("J", true), 0);
  calls = faulty_os::Calls();
  faulty_os::Disarm();
  ASSERT_GT(calls, 1);
  for (int err : {EIO, EACCES, EMFILE, EINVAL}) {
    bool reportedAfterRemoval = false;
    for (long n = 1; n <= calls; ++n) {
      SCOPED_TRACE("call " + std::to_string(n) + ", errno " + std::to_string(err));
      WriteFileBytes("J", "journal");
      faulty_os::Arm(faulty_os::Mode::Fail, n, err);
      const int code = RemoveFile("J", true);
      EXPECT_TRUE(faulty_os::Fired());
      faulty_os::Disarm();
      if (code == 0) {
        EXPECT_FALSE(PathExists("J"));
      } else {
        EXPECT_TRUE(code == dos_error::HardwareFailure || code == dos_error::AccessDenied ||
                    code == dos_error::TooManyOpenFiles)
            << code;
        if (!PathExists("J")) reportedAfterRemoval = true;
      }
    }
    // The last call is the folder's flush.
    EXPECT_EQ(reportedAfterRemoval, err != EINVAL) << "errno " << err;
  }
  EXPECT_EQ(RemoveFile("NEVER.THERE", true), 0);
}

// Whatever call of a replacement fails, one that reports success has put the
// new contents in place with the access rights of the old file.
TEST_F(FilesTest, ReplacementThatSucceedsKeepsTheRights) {
  for (long n = 1;; ++n) {
    WriteFileBytes("R.TXT", "old");
    ASSERT_EQ(chmod("R.TXT", 0640), 0);
    faulty_os::Arm(faulty_os::Mode::Fail, n, EIO);
    const int code = CodeOf([] {
      Replacement r("R.TXT", "R.TMP");
      r.Write("new");
      r.Commit();
    });
    const bool fired = faulty_os::Fired();
    faulty_os::Disarm();
    struct stat st;
    ASSERT_EQ(stat("R.TXT", &st), 0);
    if (code == 0) {
      EXPECT_EQ(ReadFileBytes("R.TXT"), "new") << "call " << n;
      EXPECT_EQ(st.st_mode & 07777, 0640u) << "call " << n;
    }
    if (!fired) break;
  }
}

// A write cut short by a file-size limit (the kernel writes what fits, then
// refuses): the part that got in comes out again.
TEST_F(FilesTest, LineCutShortByTheFileSizeLimitComesOutAgain) {
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    WriteFileBytes("L.TXT", std::string(4090, 'x'));
    struct rlimit lim {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lim);
    int code = CodeOf([] { AppendLine("L.TXT", "zz > zz"); });
    _exit(code == dos_error::WriteFailed && ReadFileBytes("L.TXT") == std::string(4090, 'x') ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(FilesTest, LineReadsKeepTheirFirstBytes) {
  WriteFileBytes("R.TXT", "abcdef\r\nxy\nlast\x1A" "after the end");
  TextFile f;
  ASSERT_EQ(TryOpenRead(f, "R.TXT"), 0);
  EXPECT_EQ(ReadLine(f, 4), "abcd");
  EXPECT_EQ(ReadLine(f, 4), "xy");
  EXPECT_FALSE(AtEnd(f));
  EXPECT_EQ(ReadLine(f, 4), "last");
  EXPECT_TRUE(AtEnd(f));
  Close(f);
}

TEST_F(FilesTest, TrailingFragmentIsNeverReachedByALoop) {
  WriteFileBytes("R.DAT", std::string(2 * 257 + 117, 'r'));
  RecordFile f;
  Assign(f, "R.DAT", 257);
  ASSERT_EQ(TryReset(f), 0);
  EXPECT_EQ(FileSize(f), 2);
  EXPECT_EQ(FileBytes(f), 2 * 257 + 117);
  std::vector<char> buf(10 * 257);
  EXPECT_EQ(ReadRecords(f, buf.data(), 10), 2);
  EXPECT_TRUE(Eof(f));
  EXPECT_EQ(ReadRecords(f, buf.data(), 10), 0);
  EXPECT_EQ(CodeOf([&] { Read(f, buf.data()); }), dos_error::ShortRead);
}

// A replaced file kept open for a later close is the latest one only: runs
// that replace again and again before any wait keep no pile of old files.
TEST_F(FilesTest, OnlyTheLatestRetiredFileIsKeptOpen) {
  WriteFileBytes("A", "a");
  WriteFileBytes("B", "b");
  const int a = ::open("A", O_RDONLY | O_CLOEXEC);
  const int b = ::open("B", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  Retire(FileHandle(a));
  EXPECT_NE(::fcntl(a, F_GETFD), -1) << "kept until the wait";
  Retire(FileHandle(b));
  EXPECT_EQ(::fcntl(a, F_GETFD), -1) << "the earlier one is closed";
  EXPECT_NE(::fcntl(b, F_GETFD), -1);
  ReleaseRetired();
  EXPECT_EQ(::fcntl(b, F_GETFD), -1);
}

TEST_F(FilesTest, FolderProbeLeavesNothing) {
  ASSERT_EQ(mkdir("other", 0755), 0);
  ASSERT_EQ(symlink("other/x.txt", "X.TXT"), 0);
  EXPECT_EQ(ProbeFolders({"ZORVA.DAT", "X.TXT"}, "ZORVA.TMP", "ZORVA.$$$"), 0);
  for (const char* left : {"ZORVA.TMP", "ZORVA.$$$", "other/ZORVA.TMP", "other/ZORVA.$$$"}) EXPECT_FALSE(PathExists(left));
  EXPECT_EQ(ProbeFolders({"ZORVA.DAT", "nowhere/ZORVA.DAT"}, "ZORVA.TMP", "ZORVA.$$$"), dos_error::FileNotFound);
}

// The lock is on the folder, so it holds while ZORVA.DAT is replaced, and a
// link to the same vocabulary from another folder meets it too.
TEST_F(FilesTest, SecondProgramOnTheSameVocabularyIsToldWhoHoldsIt) {
  ASSERT_EQ(mkdir("home", 0755), 0);
  ASSERT_EQ(mkdir("other", 0755), 0);
  WriteFileBytes("home/ZORVA.DAT", "v");
  ASSERT_EQ(symlink("../home/ZORVA.DAT", "other/ZORVA.DAT"), 0);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    long got = LockVocabulary("home/ZORVA.DAT");
    char c = got == 0 ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  // The vocabulary replaced meanwhile, as an ordering does.
  WriteFileBytes("home/NEW", "w");
  ASSERT_EQ(rename("home/NEW", "home/ZORVA.DAT"), 0);
  pid_t asker = fork();
  if (asker == 0) {
    long a = LockVocabulary("home/ZORVA.DAT");
    long b = LockVocabulary("other/ZORVA.DAT");
    _exit(a == holder && b == holder ? 0 : 1);
  }
  int status = 0;
  waitpid(asker, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second program must see the holder";
  kill(holder, SIGKILL);
  waitpid(holder, &status, 0);
  // Released by the kernel with the process: no lock file to clean up.
  asker = fork();
  if (asker == 0) _exit(LockVocabulary("home/ZORVA.DAT") == 0 ? 0 : 1);
  waitpid(asker, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("home")) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"ZORVA.DAT"});
  close(ready[0]);
  close(ready[1]);
}

TEST_F(FilesTest, ReplaceableUnlessADirectoryOrReadOnly) {
  WriteFileBytes("rw.txt", "x");
  WriteFileBytes("ro.txt", "x");
  chmod("ro.txt", 0444);
  mkdir("dir.txt", 0755);
  EXPECT_EQ(CheckReplaceable("missing.txt"), 0);
  EXPECT_EQ(CheckReplaceable("rw.txt"), 0);
  EXPECT_EQ(CheckReplaceable("ro.txt"), 5);
  EXPECT_EQ(CheckReplaceable("dir.txt"), 5);
}

TEST_F(FilesTest, NewFileNeverWritesThroughALink) {
  WriteFileBytes("target", "keep");
  ASSERT_EQ(symlink("target", "copy.utf8"), 0);
  ASSERT_EQ(WriteNewFile("copy.utf8", "new"), 0);
  EXPECT_EQ(ReadFileBytes("target"), "keep");
  EXPECT_EQ(ReadFileBytes("copy.utf8"), "new");
  std::string bytes;
  EXPECT_TRUE(ReadWholeFile("copy.utf8", bytes));
  EXPECT_EQ(bytes, "new");
  mkdir("adir", 0755);
  EXPECT_FALSE(ReadWholeFile("adir", bytes));
  EXPECT_FALSE(ReadWholeFile("missing", bytes));
}


// Links are resolved part by part by the layer itself: for links of the
// user's own, every name must lead where the kernel's own lookup leads.
TEST_F(FilesTest, OwnLinksLeadWhereTheKernelLeads) {
  namespace fs = std::filesystem;
  fs::create_directories("far/deep");
  WriteFileBytes("real.txt", "1");
  WriteFileBytes("far/real2.txt", "2");
  WriteFileBytes("far/deep/f.txt", "3");
  const std::string here = fs::current_path().string();
  struct Link {
    const char* Name;
    std::string Target;
  };
  const Link links[] = {{"A", "real.txt"},
                        {"sub", "far/deep"},
                        {"B", "sub/../real2.txt"},  // ".." of the folder the link names
                        {"C", here + "/far/deep/f.txt"},
                        {"E", "far/./deep//f.txt"},
                        {"D", "E"},
                        {"far/deep/up", "../../real.txt"},
                        {"F", "far/deep/up"},
                        {"L1", "L2"},
                        {"L2", "L1"},
                        {"G", "missing/x.txt"},
                        {"H", "real.txt/x"}};
  for (const Link& l : links) ASSERT_EQ(symlink(l.Target.c_str(), l.Name), 0) << l.Name;
  const char* names[] = {"A", "B", "C", "D", "F", "sub/f.txt", "sub/../real2.txt", "far/deep/../../real.txt",
                         "L1", "G", "H", "./A", "NONE"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    struct stat st;
    const bool there = stat(name, &st) == 0;
    const FileIdentity id = IdentityOf(name);
    EXPECT_EQ(id.Exists, there);
    if (there) {
      EXPECT_EQ(id, (FileIdentity{st.st_dev, st.st_ino, true}));
    }
    EXPECT_EQ(FileExists(name), there && S_ISREG(st.st_mode));
    std::string bytes;
    EXPECT_EQ(ReadWholeFile(name, bytes), there);
  }
}

// A system call that fails while a name's links are followed reports its
// own error, not "access denied", and changes nothing.
TEST_F(FilesTest, FailureWhileFollowingLinksIsReportedAsItself) {
  std::filesystem::create_directories("usb/words");
  WriteFileBytes("usb/words/list.txt", "first\r\n");
  ASSERT_EQ(symlink("words/list.txt", "usb/link2"), 0);
  ASSERT_EQ(symlink("usb/link2", "T.TXT"), 0);
  int seen = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    faulty_os::Arm(faulty_os::Mode::Fail, n, EIO);
    TextFile f;
    int opened = TryOpenRead(f, "T.TXT");
    if (opened == 0) opened = CodeOf([&] { Close(f); });
    int appended = CodeOf([] { AppendLine("T.TXT", "second"); });
    const bool fired = faulty_os::Fired();
    faulty_os::Disarm();
    for (int code : {opened, appended}) {
      EXPECT_TRUE(code == 0 || code == dos_error::HardwareFailure) << code;
      if (code != 0) ++seen;
    }
    const std::string now = ReadFileBytes("usb/words/list.txt");
    EXPECT_TRUE(now == "first\r\n" || now == "first\r\nsecond\r\n") << now;
    WriteFileBytes("usb/words/list.txt", "first\r\n");
    if (!fired) break;
  }
  EXPECT_GT(seen, 3);
}

}  // namespace

namespace {

// A link or a folder swapped in between the resolution of a name and its
// use (the hook runs just after resolution) is never followed: the write,
// the rename and the folder's flush are made in the folder that was
// resolved and checked, and the swapped-in target keeps every byte.
TEST_F(FilesTest, WhatWasResolvedIsWhatIsUsed) {
  struct Case {
    const char* what;
    const char* name;     // as the program names the file
    void (*swap)();       // what an attacker does in between
    const char* written;  // where the new text must land
  };
  static const Case cases[] = {
      {"the folder replaced by a link elsewhere", "sub/ZVLISTA.TXT",
       [] {
         std::filesystem::rename("sub", "sub.held");
         std::filesystem::create_directory_symlink("elsewhere", "sub");
       },
       "sub.held/ZVLISTA.TXT"},
      {"the learner's link pointed elsewhere", "ZVLISTA.TXT",
       [] {
         std::filesystem::remove("ZVLISTA.TXT");
         std::filesystem::create_symlink("elsewhere/ZVLISTA.TXT", "ZVLISTA.TXT");
       },
       "sub/ZVLISTA.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(e.path());
    std::filesystem::create_directory("sub");
    std::filesystem::create_directory("elsewhere");
    WriteFileBytes("sub/ZVLISTA.TXT", "old\r\n");
    WriteFileBytes("elsewhere/ZVLISTA.TXT", "precious\r\n");
    std::filesystem::create_symlink("sub/ZVLISTA.TXT", "ZVLISTA.TXT");
    static void (*swap)() = nullptr;
    swap = c.swap;
    file_system::AfterResolve = [](std::string_view) {
      if (swap != nullptr) swap();
      swap = nullptr;
    };
    {
      Replacement r(c.name, "ZVLISTA.TMP");
      r.WriteLine("new");
      r.Commit();
    }
    file_system::AfterResolve = nullptr;
    EXPECT_EQ(ReadFileBytes(c.written), "new\r\n");
    EXPECT_EQ(ReadFileBytes("elsewhere/ZVLISTA.TXT"), "precious\r\n");
    EXPECT_FALSE(PathExists("elsewhere/ZVLISTA.TMP"));
  }
}

// A look at a held file (is it there, which file, when written) answers for
// the file in the folder that was resolved, and a replacement made from that
// held folder replaces that same file: what was checked is what is used.
TEST_F(FilesTest, WhatWasLookedAtIsWhatIsReplaced) {
  struct Case {
    const char* what;
    const char* name;
    void (*swap)();
    const char* held;  // the file the answers and the new text are about
  };
  static const Case cases[] = {
      {"the folder replaced by a link elsewhere", "sub/ZVLISTA.TXT",
       [] {
         std::filesystem::rename("sub", "sub.held");
         std::filesystem::create_directory_symlink("elsewhere", "sub");
       },
       "sub.held/ZVLISTA.TXT"},
      {"the learner's link pointed elsewhere", "ZVLISTA.TXT",
       [] {
         std::filesystem::remove("ZVLISTA.TXT");
         std::filesystem::create_symlink("elsewhere/ZVLISTA.TXT", "ZVLISTA.TXT");
       },
       "sub/ZVLISTA.TXT"},
      {"the learner's link pointed at a folder", "ZVLISTA.TXT",
       [] {
         std::filesystem::remove("ZVLISTA.TXT");
         std::filesystem::create_directory_symlink("elsewhere", "ZVLISTA.TXT");
       },
       "sub/ZVLISTA.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(e.path());
    std::filesystem::create_directory("sub");
    std::filesystem::create_directory("elsewhere");
    WriteFileBytes("sub/ZVLISTA.TXT", "old\r\n");
    WriteFileBytes("elsewhere/ZVLISTA.TXT", "precious\r\n");
    // Times a day apart, so that an answer about the wrong file shows.
    std::filesystem::last_write_time("elsewhere/ZVLISTA.TXT",
                                     std::filesystem::last_write_time("sub/ZVLISTA.TXT") - std::chrono::hours(24));
    std::filesystem::create_symlink("sub/ZVLISTA.TXT", "ZVLISTA.TXT");
    static void (*swap)() = nullptr;
    swap = c.swap;
    file_system::AfterResolve = [](std::string_view) {
      if (swap != nullptr) swap();
      swap = nullptr;
    };
    HeldFolder in;
    std::string leaf;
    ASSERT_EQ(HoldFolderOf(c.name, in, leaf), 0);
    file_system::AfterResolve = nullptr;
    struct stat held;
    ASSERT_EQ(::stat(c.held, &held), 0);
    EXPECT_TRUE(FileExistsIn(in, leaf));
    const FileIdentity id = IdentityIn(in, leaf);
    EXPECT_TRUE(id.Exists);
    EXPECT_EQ(id.Node, static_cast<uint64_t>(held.st_ino));
    EXPECT_EQ(id.Device, static_cast<uint64_t>(held.st_dev));
    EXPECT_EQ(ModifiedTimeIn(in, leaf),
              static_cast<int64_t>(held.st_mtim.tv_sec) * 1000000000 + held.st_mtim.tv_nsec);
    {
      Replacement r(std::move(in), leaf, c.name, "ZVLISTA.TMP");
      r.WriteLine("new");
      r.Commit();
    }
    EXPECT_EQ(ReadFileBytes(c.held), "new\r\n");
    EXPECT_EQ(ReadFileBytes("elsewhere/ZVLISTA.TXT"), "precious\r\n");
    EXPECT_FALSE(PathExists("elsewhere/ZVLISTA.TMP"));
  }
}

// The held looks see the leaf as it is: what is not there, a folder, or a
// link the resolution did not follow is no regular file, and has no time.
TEST_F(FilesTest, HeldLooksSeeTheLeafItself) {
  struct Case {
    const char* what;
    void (*make)();
    bool exists, regular;
  };
  static const Case cases[] = {
      {"nothing", [] {}, false, false},
      {"a regular file", [] { WriteFileBytes("X.TXT", "x"); }, true, true},
      {"a folder", [] { std::filesystem::create_directory("X.TXT"); }, true, false},
      {"a link made after the hold", [] {
         WriteFileBytes("target.txt", "t");
         std::filesystem::create_symlink("target.txt", "X.TXT");
       }, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(e.path());
    HeldFolder in;
    std::string leaf;
    ASSERT_EQ(HoldFolderOf("X.TXT", in, leaf), 0);
    c.make();
    EXPECT_EQ(FileExistsIn(in, leaf), c.regular);
    EXPECT_EQ(IdentityIn(in, leaf).Exists, c.exists);
    EXPECT_EQ(ModifiedTimeIn(in, leaf) >= 0, c.regular);
  }
}

}  // namespace

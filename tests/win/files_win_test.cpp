// The Windows file layer: DOS error numbers from what Windows reports, the
// replacement that leaves the old file or the new one whatever call fails or
// wherever the process is killed, and the vocabulary's lock.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/scripted/scripted.h"
#include "store/vocab_file.h"
#include "support/fixture.h"
#include "win/faulty_win_os.h"
#include "win/self.h"

namespace fs = std::filesystem;
using faulty_win_os::Mode;

namespace {

class WinFiles : public ZorvaTest {
 protected:
  void TearDown() override {
    faulty_win_os::Disarm();
    ZorvaTest::TearDown();
  }
};

int CodeOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const RuntimeError& e) {
    return e.Code;
  }
  return 0;
}

std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The number of the first logged call that starts with `prefix` in a run of
// `work` with nothing failing; 0 when there is none.
long FirstCall(const std::string& prefix, const std::function<void()>& work) {
  faulty_win_os::Arm(Mode::Off, 0);
  work();
  const std::vector<std::string> log = faulty_win_os::Log();
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i].rfind(prefix, 0) == 0) return static_cast<long>(i + 1);
  return 0;
}

TEST_F(WinFiles, WhatWindowsReportsBecomesTheDosNumber) {
  ASSERT_TRUE(fs::create_directory("D.TXT"));
  WriteFileBytes("RO.TXT", "keep");
  MakeReadOnly("RO.TXT");
  struct Case {
    const char* name;
    int open, reset, append, replaceable;
  } cases[] = {
      {"MISSING.TXT", 2, 2, 2, 0},
      {"nowhere/X.TXT", 3, 3, 3, 3},
      {"D.TXT", 5, 5, 5, 5},
      // The read-only attribute refuses writing, also to an administrator.
      {"RO.TXT", 0, 5, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextFile t;
    EXPECT_EQ(TryOpenRead(t, c.name), c.open);
    RecordFile r;
    Assign(r, c.name, 257);
    EXPECT_EQ(TryReset(r), c.reset);
    EXPECT_EQ(CodeOf([&] { AppendLine(c.name, "x"); }), c.append);
    EXPECT_EQ(CheckReplaceable(c.name), c.replaceable);
    if (c.replaceable != 0) {
      EXPECT_EQ(CodeOf([&] { Replacement x(c.name, "X.TMP"); }), c.replaceable);
    }
    EXPECT_FALSE(PathExists("X.TMP"));
  }
  EXPECT_EQ(ReadFileBytes("RO.TXT"), "keep");
}

// Errors of the disk itself, as Windows gives them for a write, come out as
// the numbers DOS programs report.
TEST_F(WinFiles, ErrorsOfTheDiskOnAWrite) {
  struct Case {
    DWORD error;
    int code;
  } cases[] = {
      {ERROR_WRITE_PROTECT, 150}, {ERROR_NOT_READY, 152},   {ERROR_DISK_FULL, 101},
      {ERROR_HANDLE_DISK_FULL, 101}, {ERROR_CRC, 154},     {ERROR_GEN_FAILURE, 162},
      {ERROR_ACCESS_DENIED, 5},   {ERROR_INVALID_HANDLE, 6}, {ERROR_NO_MEDIA_IN_DRIVE, 152},
  };
  WriteFileBytes("L.TXT", "first\r\n");
  const long write = FirstCall("write L.TXT", [] { AppendLine("L.TXT", "second"); });
  ASSERT_GT(write, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    WriteFileBytes("L.TXT", "first\r\n");
    faulty_win_os::Arm(Mode::Fail, write, c.error);
    const int code = CodeOf([] { AppendLine("L.TXT", "second"); });
    EXPECT_TRUE(faulty_win_os::Fired());
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(ReadFileBytes("L.TXT"), "first\r\n");
  }
}

// A write-protected disk is refused at start, before any file is made: the
// first file the start makes, beside ZORVA.DAT, is refused as such a disk
// refuses it.
TEST_F(WinFiles, AWriteProtectedDiskIsRefusedAtStart) {
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "a vocabulary there" : "a first run");
    fs::remove("ZORVA.DAT");
    if (existing) WriteVocabulary({{"h", 3}, {"a > b", 2}});
    const std::string before = existing ? ReadFileBytes("ZORVA.DAT") : "";
    const long create = FirstCall("create ZORVA.PRB", [] {
      OpenVocabulary();
      Close(VocabFile);
    });
    ASSERT_GT(create, 0);
    if (existing) WriteVocabulary({{"h", 3}, {"a > b", 2}});
    else fs::remove("ZORVA.DAT");
    scripted::Reset();
    scripted::Keys("q");
    faulty_win_os::Arm(Mode::Fail, create, ERROR_WRITE_PROTECT);
    bool halted = false;
    try {
      OpenVocabulary();
    } catch (const ProgramExit& e) {
      halted = e.Code == 0;
    }
    EXPECT_TRUE(halted);
    EXPECT_EQ(scripted::KeysWaiting(), 1u) << "the key that ends the wait stays unread";
    EXPECT_EQ(NamesIn("."), existing ? std::vector<std::string>{"ZORVA.DAT"} : std::vector<std::string>{});
    if (existing) {
      EXPECT_EQ(ReadFileBytes("ZORVA.DAT"), before);
    }
  }
}

// Flushed, closed, and moved over the target in one step, with write-through;
// the target itself is never opened for writing.
TEST_F(WinFiles, ReplacementIsFlushedThenMovedInOneStep) {
  WriteFileBytes("T.TXT", "old");
  faulty_win_os::Arm(Mode::Off, 0);
  {
    Replacement r("T.TXT", "T.TMP");
    r.WriteLine("new");
    EXPECT_EQ(ReadFileBytes("T.TXT"), "old");  // nothing shows before the commit
    r.Commit();
  }
  EXPECT_EQ(ReadFileBytes("T.TXT"), "new\r\n");
  EXPECT_EQ(NamesIn("."), std::vector<std::string>{"T.TXT"});
  const std::vector<std::string> log = faulty_win_os::Log();
  auto at = [&](const std::string& call) {
    auto it = std::find(log.begin(), log.end(), call);
    EXPECT_NE(it, log.end()) << call;
    return it - log.begin();
  };
  const auto write = at("write T.TMP"), flush = at("flush T.TMP"), close = at("close T.TMP");
  const auto move = at("move T.TMP T.TXT " + std::to_string(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_LT(write, flush);
  EXPECT_LT(flush, close);
  EXPECT_LT(close, move);
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("move", 0) == 0; }), 1);
  for (const std::string& s : log)
    EXPECT_TRUE(s.find("T.TXT") == std::string::npos || s.rfind("attributes", 0) == 0 || s.rfind("move", 0) == 0)
        << s;
}

// The target held open, as the vocabulary is while it is ordered: Windows
// cannot rename over an open file, so that handle is closed first.
TEST_F(WinFiles, TargetHeldOpenIsClosedForTheRename) {
  WriteFileBytes("T.DAT", std::string(257, 'o'));
  RecordFile f;
  Assign(f, "T.DAT", 257);
  ASSERT_EQ(TryReset(f), 0);
  {
    Replacement r("T.DAT", "T.TMP", 257);
    WriteRecords(r.File(), std::string(257, 'n').data(), 1);
    r.Commit(&f);
  }
  EXPECT_FALSE(IsOpen(f));
  EXPECT_EQ(ReadFileBytes("T.DAT"), std::string(257, 'n'));
  EXPECT_EQ(NamesIn("."), std::vector<std::string>{"T.DAT"});
}

// Records are viewed from anywhere in the file, not only from a multiple
// of the system's granularity; past the end there is no view, and once the
// view is gone the file can be replaced.
TEST_F(WinFiles, RecordsInViewAreTheFilesOwn) {
  std::string bytes;
  for (int k = 0; k < 400; ++k) bytes += std::string(256, static_cast<char>('a' + k % 26)) + static_cast<char>(k);
  WriteFileBytes("T.DAT", bytes + "tail");
  RecordFile f;
  Assign(f, "T.DAT", 257);
  ASSERT_EQ(TryReset(f), 0);
  for (int32_t first : {0, 1, 255, 300}) {
    RecordView view = ViewRecords(f, first, 400 - first);
    ASSERT_FALSE(view.Empty()) << first;
    EXPECT_TRUE(std::string(view.Data(), static_cast<size_t>(400 - first) * 257) == bytes.substr(static_cast<size_t>(first) * 257))
        << first;
  }
  EXPECT_TRUE(ViewRecords(f, 300, 101).Empty());
  {
    Replacement r("T.DAT", "T.TMP", 257);
    WriteRecords(r.File(), std::string(257, 'n').data(), 1);
    r.Commit(&f);
  }
  EXPECT_EQ(ReadFileBytes("T.DAT"), std::string(257, 'n'));
}

TEST_F(WinFiles, ARenameRefusedForAMomentIsTriedAgain) {
  WriteFileBytes("T.TXT", "old");
  auto replace = [] {
    Replacement r("T.TXT", "T.TMP");
    r.Write("new");
    r.Commit();
  };
  const long move = FirstCall("move", replace);
  WriteFileBytes("T.TXT", "old");
  faulty_win_os::Arm(Mode::Fail, move, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(CodeOf(replace), 0);
  EXPECT_TRUE(faulty_win_os::Fired());
  EXPECT_EQ(ReadFileBytes("T.TXT"), "new");
  EXPECT_EQ(NamesIn("."), std::vector<std::string>{"T.TXT"});
}

// Each call of a replacement failing in turn: the old file and no
// temporary one, or, once the rename has happened, the new file.
TEST_F(WinFiles, AFailureAtAnyCallLeavesTheOldFileOrTheNew) {
  auto replace = [] {
    Replacement r("T.TXT", "T.TMP");
    r.Write("new");
    r.Commit();
  };
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    WriteFileBytes("T.TXT", "old");
    faulty_win_os::Arm(Mode::Fail, n, ERROR_DISK_FULL);
    const int code = CodeOf(replace);
    const bool fired = faulty_win_os::Fired();
    faulty_win_os::Disarm();
    const std::string now = ReadFileBytes("T.TXT");
    EXPECT_TRUE(now == "old" || now == "new") << now;
    if (code == 0) {
      EXPECT_EQ(now, "new");
    }
    EXPECT_EQ(NamesIn("."), std::vector<std::string>{"T.TXT"});
    if (!fired) break;
  }
}

TEST_F(WinFiles, AppendedLineIsWholeOrCutBack) {
  for (long n = 1;; ++n) {
    WriteFileBytes("L.TXT", "first\r\n");
    faulty_win_os::Arm(Mode::Fail, n, ERROR_DISK_FULL);
    const int code = CodeOf([] { AppendLine("L.TXT", "second"); });
    const bool fired = faulty_win_os::Fired();
    faulty_win_os::Disarm();
    EXPECT_EQ(ReadFileBytes("L.TXT"), code == 0 ? "first\r\nsecond\r\n" : "first\r\n") << "call " << n;
    if (!fired) break;
  }
}

// The process killed at each call of a replacement of a file it holds open:
// the old file or the new one, whole, and at most the temporary beside it,
// which the next replacement removes.
int KillDuringReplacement(const std::vector<std::string>& args) {
  fs::current_path(args.at(0));
  faulty_win_os::Arm(Mode::Kill, std::stol(args.at(1)));
  RecordFile f;
  Assign(f, "T.DAT", 257);
  if (TryReset(f) != 0) return 2;
  Replacement r("T.DAT", "T.TMP", 257);
  WriteRecords(r.File(), std::string(2 * 257, 'n').data(), 2);
  r.Commit(&f);
  return 0;
}
self::Register killDuringReplacement("kill-during-replacement", KillDuringReplacement);

TEST_F(WinFiles, KilledAtAnyCallTheOldFileOrTheNewIsThere) {
  const std::string oldBytes(257, 'o'), newBytes(2 * 257, 'n');
  int killedWithTheOld = 0, killedWithTheNew = 0;
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    WriteFileBytes("T.DAT", oldBytes);
    const int code = self::Run("kill-during-replacement", {dir_, std::to_string(n)});
    ASSERT_TRUE(code == 0 || code == faulty_win_os::KillExit) << code;
    const std::string now = ReadFileBytes("T.DAT");
    ASSERT_TRUE(now == oldBytes || now == newBytes) << now.size() << " bytes";
    if (code != 0) ++(now == newBytes ? killedWithTheNew : killedWithTheOld);
    const std::vector<std::string> names = NamesIn(".");
    EXPECT_TRUE(names == std::vector<std::string>{"T.DAT"} || names == (std::vector<std::string>{"T.DAT", "T.TMP"}));
    RemoveTemporaryBeside("T.DAT", "T.TMP");
    EXPECT_EQ(NamesIn("."), std::vector<std::string>{"T.DAT"});
    if (code == 0) {
      EXPECT_EQ(now, newBytes);
      break;
    }
  }
  // Both sides of the rename were reached: the directory's flush follows it.
  EXPECT_GT(killedWithTheOld, 0);
  EXPECT_GT(killedWithTheNew, 0);
}

// A second program on the same vocabulary holds the lock in another
// process: it waits for an event before it lets go, or is killed.
int HoldLock(const std::vector<std::string>& args) {
  fs::current_path(args.at(0));
  if (LockVocabulary(args.at(1)) != 0) return 3;
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, args.at(2).c_str());
  HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, args.at(3).c_str());
  if (ready == nullptr || release == nullptr) return 4;
  SetEvent(ready);
  WaitForSingleObject(release, INFINITE);
  return 0;
}
self::Register holdLock("hold-lock", HoldLock);

struct Holder {
  HANDLE Process = nullptr;
  DWORD Id = 0;
  HANDLE Release = nullptr;
  // Starts one and waits until it holds the lock; false when it does not.
  bool Start(const std::string& dir, const std::string& name) {
    static int count = 0;
    const std::string tag = "zorva-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count);
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, (tag + "-ready").c_str());
    Release = CreateEventA(nullptr, TRUE, FALSE, (tag + "-release").c_str());
    Process = self::Start("hold-lock", {dir, name, tag + "-ready", tag + "-release"});
    if (Process == nullptr) return false;
    Id = GetProcessId(Process);
    HANDLE both[2] = {ready, Process};
    const DWORD woke = WaitForMultipleObjects(2, both, FALSE, 120000);
    CloseHandle(ready);
    return woke == WAIT_OBJECT_0;
  }
  int End(bool kill) {
    if (kill) TerminateProcess(Process, 9);
    SetEvent(Release);
    WaitForSingleObject(Process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(Process, &code);
    CloseHandle(Process);
    CloseHandle(Release);
    return static_cast<int>(code);
  }
};

TEST_F(WinFiles, SecondProgramOnTheSameVocabularyIsToldWhoHoldsIt) {
  ASSERT_TRUE(fs::create_directory("home"));
  WriteFileBytes("home/ZORVA.DAT", std::string(257, 'v'));
  Holder first;
  ASSERT_TRUE(first.Start(dir_, "home/ZORVA.DAT"));
  // The vocabulary replaced meanwhile, as an ordering does: the lock holds.
  {
    Replacement r("home/ZORVA.DAT", "ZORVA.TMP", 257);
    WriteRecords(r.File(), std::string(257, 'w').data(), 1);
    r.Commit();
  }
  EXPECT_EQ(LockVocabulary("home/ZORVA.DAT"), static_cast<long>(first.Id));
  EXPECT_EQ(LockVocabulary("home\\ZORVA.DAT"), static_cast<long>(first.Id));
  // Killed: the system lets go of it, and nothing is left to clean up.
  EXPECT_EQ(first.End(true), 9);
  EXPECT_EQ(NamesIn("home"), std::vector<std::string>{"ZORVA.DAT"});
  Holder second;
  ASSERT_TRUE(second.Start(dir_, "home/ZORVA.DAT"));
  EXPECT_EQ(second.End(false), 0);
  EXPECT_EQ(NamesIn("home"), std::vector<std::string>{"ZORVA.DAT"});
}

// A lock file left by a power cut is no lock: nobody holds it open.
TEST_F(WinFiles, ALockFileLeftBehindIsTakenOver) {
  WriteFileBytes("ZORVA.DAT", "");
  WriteFileBytes("ZORVA.LCK", "4242\r\n");
  Holder holder;
  ASSERT_TRUE(holder.Start(dir_, "ZORVA.DAT"));
  EXPECT_EQ(holder.End(false), 0);
  EXPECT_EQ(NamesIn("."), std::vector<std::string>{"ZORVA.DAT"});
}

// Looks and reads at a leaf of a held folder are made from the folder's
// handle (a "create" of the leaf alone in the log) and see the leaf as it
// is there; a failure of that open comes back as its DOS error.
TEST_F(WinFiles, HeldLooksAndReadsGoFromTheFolderHandle) {
  struct Case {
    const char* what;
    void (*make)();
    bool exists, regular;
  };
  static const Case cases[] = {
      {"nothing", [] {}, false, false},
      {"a regular file", [] { WriteFileBytes("sub\\X.TXT", "bytes"); }, true, true},
      {"a folder", [] { fs::create_directory("sub\\X.TXT"); }, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("sub");
    fs::create_directory("sub");
    HeldFolder in;
    std::string leaf;
    ASSERT_EQ(HoldFolderOf("sub\\X.TXT", in, leaf), 0);
    c.make();
    EXPECT_EQ(FileExistsIn(in, leaf), c.regular);
    const FileIdentity id = IdentityIn(in, leaf);
    EXPECT_EQ(id.Exists, c.exists);
    EXPECT_EQ(ModifiedTimeIn(in, leaf) >= 0, c.regular);
    std::string bytes;
    EXPECT_EQ(ReadOwnFile(in, leaf, bytes), c.regular ? 0 : c.exists ? NotOurs : 2);
    if (!c.regular) continue;
    EXPECT_EQ(id, IdentityOf("sub\\X.TXT"));
    EXPECT_EQ(bytes, "bytes");
    // The last open of the leaf is the one read from (the first is the look).
    faulty_win_os::Arm(Mode::Off, 0);
    static_cast<void>(ReadOwnFile(in, leaf, bytes));
    const std::vector<std::string> log = faulty_win_os::Log();
    long open = 0;
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i] == "create X.TXT") open = static_cast<long>(i + 1);
    ASSERT_GT(open, 1);
    faulty_win_os::Arm(Mode::Fail, open, ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadOwnFile(in, leaf, bytes), 5);
    faulty_win_os::Disarm();
  }
}

// Setting aside and removing a file of a held folder go by a handle opened
// from the folder's (the calls name the leaf alone); a failure of that call
// comes back as its DOS error with the file where it was.
TEST_F(WinFiles, HeldRenamesAndRemovalsGoByHandle) {
  struct Case {
    const char* what;
    int (*work)(const HeldFolder&);
    const char* call;  // as the log names it
    std::vector<std::string> after;
  };
  static const Case cases[] = {
      {"set aside", [](const HeldFolder& in) { return SetOwnAside(in, "X.TXT", "X.OLD"); }, "move X.TXT X.OLD 1",
       {"X.OLD"}},
      {"removed", [](const HeldFolder& in) { return RemoveOwnFile(in, "X.TXT"); }, "delete X.TXT", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool failing : {false, true}) {
      SCOPED_TRACE(failing ? "the call failing" : "as it goes");
      fs::remove_all("sub");
      fs::create_directory("sub");
      WriteFileBytes("sub\\X.TXT", "x");
      HeldFolder in;
      std::string leaf;
      ASSERT_EQ(HoldFolderOf("sub\\X.TXT", in, leaf), 0);
      faulty_win_os::Arm(Mode::Off, 0);
      if (failing) {
        const long at = FirstCall(c.call, [&] { static_cast<void>(c.work(in)); });
        ASSERT_GT(at, 0);
        for (const std::string& name : NamesIn("sub")) fs::remove("sub\\" + name);
        WriteFileBytes("sub\\X.TXT", "x");
        faulty_win_os::Arm(Mode::Fail, at, ERROR_DISK_FULL);
        EXPECT_EQ(c.work(in), 101);
        EXPECT_TRUE(faulty_win_os::Fired());
        faulty_win_os::Disarm();
        EXPECT_EQ(NamesIn("sub"), std::vector<std::string>{"X.TXT"});
        continue;
      }
      EXPECT_EQ(c.work(in), 0);
      const std::vector<std::string> log = faulty_win_os::Log();
      EXPECT_NE(std::find(log.begin(), log.end(), c.call), log.end());
      EXPECT_EQ(NamesIn("sub"), c.after);
    }
  }
}

}  // namespace

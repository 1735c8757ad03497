// Every whole-file operation, with each of its file-system calls in turn
// failing (ENOSPC, EIO, EROFS), or the process stopped there by a kill or a
// power cut: the files are always old or new, never cut or lost, a failure
// is never reported as success, and the next start cleans up and runs.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <climits>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "external/editor_copy.h"
#include "external/launch.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/scripted/scripted.h"
#include "platform/signals.h"
#include "drill/grade.h"
#include "store/import.h"
#include "store/purge.h"
#include "store/sort.h"
#include "store/vocab_file.h"
#include "support/child.h"
#include "support/faulty_os.h"
#include "support/fixture.h"
#include "text/learned_copy.h"
#include "text/readme.h"
#include "text/study_list.h"

namespace {

namespace fs = std::filesystem;
using faulty_os::Mode;

// Exit codes of the child that runs one operation, besides a run-time
// error's number: Refused is the write-protection refusal.
using child::EndedBySignal;
using child::OtherException;
using child::Refused;

using Files = std::map<std::string, std::optional<std::string>>;

const std::vector<std::string> Temporaries = {
    file_names::VocabularyTemp, file_names::SeedTemp, file_names::OrderedTemp, file_names::PurgedTemp, file_names::ProbeTemp,
    file_names::NewVocabularyTemp, file_names::StudyListTemp,
    file_names::LearnedCopyTemp, file_names::ReadmeTemp,       file_names::ImportJournal,
    file_names::DirectoryProbe};

const std::string EditorCopyName = std::string(file_names::NewVocabulary) + file_names::EditorCopySuffix;

const std::vector<std::string> LearnerFiles = {file_names::Vocabulary, file_names::NewVocabulary,
                                               file_names::StudyList, file_names::LearnedCopy, file_names::Readme,
                                               EditorCopyName};

Files Snapshot() {
  Files out;
  for (const std::string& name : LearnerFiles) {
    if (PathExists(name)) out[name] = ReadFileBytes(name);
    else out[name] = std::nullopt;
  }
  return out;
}

// Names of the files that differ between two snapshots.
std::string Differing(const Files& a, const Files& b) {
  std::string out;
  for (const auto& [name, bytes] : a)
    if (b.at(name) != bytes) out += name + " ";
  return out;
}

// The folder beside the working one where some operations' links lead.
const std::string Elsewhere = "../elsewhere/";

std::vector<std::string> TemporariesLeft() {
  std::vector<std::string> left;
  for (const std::string& t : Temporaries) {
    if (PathExists(t)) left.push_back(t);
    if (PathExists(Elsewhere + t)) left.push_back(Elsewhere + t);
  }
  return left;
}

// Entries still in study, as "line:hits", sorted: what must survive any stop.
std::vector<std::string> StudiedEntries() {
  std::vector<std::string> out;
  auto records = ReadVocabulary();
  for (size_t k = 1; k < records.size(); ++k)
    if (records[k].Hits < LearnedHits) out.push_back(records[k].Line + ":" + std::to_string(records[k].Hits));
  std::sort(out.begin(), out.end());
  return out;
}


struct Operation {
  const char* Name;
  // Files of the directory before the operation (made in an empty one).
  std::function<void()> Prepare;
  // Run unarmed before the faults, so that they hit the operation itself;
  // its effects belong to the state before.
  std::function<void()> Before;
  std::function<void()> Run;
  // Lines typed for an import that the next start must hold exactly once.
  std::vector<std::string> Typed;
  // A file appended to in place, which a power cut may leave part-way
  // until the next start; "" for none.
  std::string AppendedTo = "";
  // The line a learned step appends to ZVCOPIA.TXT; "" for none.
  std::string Learned = "";
};

void Vocabulary(int entries, bool lastLearned) {
  std::vector<TestRecord> records{{"header", 0}};
  for (int k = 0; k < entries; ++k) {
    int hits = (k * 7) % 14;
    if (k % 5 == 3) hits = 14;
    records.push_back({"entry " + std::to_string(k) + " > entrada", hits});
  }
  records.back().Hits = lastLearned ? 14 : 2;
  WriteVocabulary(records);
}

void KnownFiles() {
  WriteFileBytes(file_names::LearnedCopy, "\r\nlearned copy header\r\n");
  WriteFileBytes(file_names::Readme, "readme\r\n");
  WriteStudyLogHeader();
}

// The entry being graded, read before the fault is armed.
VocabRecord graded;

void ToLearn() {
  WriteVocabulary({{"header", 0}, {"uno > one", 13}, {"dos > two", 3}, {"tres > three", 0}});
}

void OpenAndReadFirst() {
  OpenVocabulary();
  Seek(VocabFile, 1);
  Read(VocabFile, &graded);
}

void GradeRight() {
  uint8_t attempts = 0;
  GradeAnswer(ShortText("one"), graded, graded.Line, attempts);
  Close(VocabFile);
}

void LinkElsewhere(const std::string& name, const std::string& target, const std::string& bytes) {
  WriteFileBytes(Elsewhere + target, bytes);
  ASSERT_EQ(symlink((Elsewhere + target).c_str(), name.c_str()), 0);
}

void OpenAndSort() {
  const int32_t n = FileSize(VocabFile);
  SortByHits(VocabFile, 1, n - 1);
}

std::vector<Operation> Operations() {
  auto open = [] { OpenVocabulary(); };
  return {
      {"seeding", [] {}, [] {}, open, {}},
      {"ordering in memory", [] { Vocabulary(40, false); KnownFiles(); }, open, OpenAndSort, {}},
      {"ordering in parts",
       [] { Vocabulary(40, false); KnownFiles(); },
       [] {
         SortMemoryLimits = SortMemory{8 * 257, true};
         OpenVocabulary();
       },
       OpenAndSort,
       {}},
      {"ordering from reads",
       [] { Vocabulary(40, false); KnownFiles(); },
       [] {
         SortMemoryLimits = SortMemory{8 * 257, false};
         OpenVocabulary();
       },
       OpenAndSort,
       {}},
      {"removal", [] { Vocabulary(30, true); KnownFiles(); }, open, [] { PurgeLearned(); }, {}},
      {"import",
       [] {
         Vocabulary(10, false);
         KnownFiles();
         WriteFileBytes(file_names::NewVocabulary, "cat > gato\r\n\r\ndog>perro\r\n  sun > sol  \r\n");
       },
       open,
       [] { ImportNewVocabulary(); },
       {"cat > gato:0", "dog > perro:0", "sun > sol:0"},
       file_names::Vocabulary},
      {"import reset", [] { Vocabulary(10, false); KnownFiles(); }, open, [] { ImportNewVocabulary(); }, {}},
      {"study list",
       [] {
         Vocabulary(20, false);
         KnownFiles();
         WriteFileBytes(file_names::StudyList, "an old list\r\n");
       },
       open,
       [] { WriteStudyList(); },
       {}},
      {"readme",
       [] {
         Vocabulary(5, false);
         WriteFileBytes(file_names::LearnedCopy, "copy\r\n");
       },
       [] {
         OpenVocabulary();
         scripted::Key('x');
       },
       [] { EnsureReadme(); },
       {}},
      {"learned-copy header", [] { Vocabulary(5, false); WriteFileBytes(file_names::Readme, "r\r\n"); }, open,
       [] { EnsureLearnedCopyFile(); }, {}},
      {"editor's copy taken back",
       [] {
         Vocabulary(5, false);
         KnownFiles();
         WriteFileBytes(file_names::NewVocabulary, "\r\n\r\nPalabra > Traducci\xF3n#1, Traducci\xF3n#2, Traducci\xF3n#N\r\n");
         WriteFileBytes(EditorCopyName, "\n\nPalabra > Traducción#1, Traducción#2, Traducción#N\ncasa > house\n");
       },
       open,
       [] { TakeBackEditorCopy(file_names::NewVocabulary); },
       {"casa > house:0"}},
      {"learned-copy append", [] { Vocabulary(5, false); KnownFiles(); }, open,
       [] { AppendLearnedEntry("Brown > Marr\xA2n"); }, {}, file_names::LearnedCopy, "Brown > Marr\xF3n"},
      {"grading onto the learned count", [] { ToLearn(); KnownFiles(); }, OpenAndReadFirst, GradeRight, {},
       file_names::LearnedCopy, "uno > one"},
      {"learned step into a linked copy elsewhere",
       [] {
         ToLearn();
         WriteFileBytes(file_names::Readme, "readme\r\n");
         WriteStudyLogHeader();
         LinkElsewhere(file_names::LearnedCopy, "copia.txt", "\r\nlearned copy header\r\n");
       },
       OpenAndReadFirst, GradeRight, {}, file_names::LearnedCopy, "uno > one"},
      {"study list through a link elsewhere",
       [] {
         Vocabulary(20, false);
         KnownFiles();
         LinkElsewhere(file_names::StudyList, "lista.txt", "an old list\r\n");
       },
       open, [] { WriteStudyList(); }, {}},
  };
}

struct Mode3 {
  Mode M;
  int Err;
  const char* Name;
};

const Mode3 Modes[] = {{Mode::Fail, ENOSPC, "ENOSPC"}, {Mode::Fail, EIO, "EIO"},         {Mode::Fail, EROFS, "EROFS"},
                       {Mode::Kill, 0, "kill"},        {Mode::Signal, 0, "SIGTERM"}, {Mode::PowerCut, 0, "power_cut"}};

class FaultFolders : public ZorvaTest {
 protected:
  void SetUp() override {
    ZorvaTest::SetUp();
    HideChildPrograms();
    // A folder in memory where there is one: thousands of runs, each flushing.
    if (fs::is_directory("/dev/shm")) {
      std::string tmpl = "/dev/shm/zorva-faults-XXXXXX";
      if (mkdtemp(tmpl.data()) != nullptr) shm_ = tmpl;
    }
    base_ = shm_.empty() ? dir_ : shm_;
  }
  void TearDown() override {
    SortMemoryLimits = SortMemory{};
    std::error_code ec;
    if (!shm_.empty()) fs::remove_all(shm_, ec);
    ZorvaTest::TearDown();
  }

  // The state an operation starts from, in this process, so that the
  // child that runs the operation inherits it.
  void Begin(const Operation& op) {
    if (IsOpen(VocabFile)) Close(VocabFile);
    SortMemoryLimits = SortMemory{};
    scripted::Reset();
    op.Prepare();
    op.Before();
  }

  // The entries in study once the next start has run on the folder.
  std::vector<std::string> StudiedAfterNextStart() {
    EXPECT_EQ(child::Run(NextStart), 0);
    return StudiedEntries();
  }

  static void NextStart() {
    OpenVocabulary();
    PurgeLearned();
    ImportNewVocabulary();
    Close(VocabFile);
  }

  // The next start runs and cleans up; every entry is there once, as
  // before the operation (with the lines it imports) or as after it; a
  // learned line is in ZVCOPIA.TXT at most once, and once where the entry
  // is learned.
  void ExpectNextStartRecovers(const Operation& op, const std::vector<std::string>& studiedBefore,
                               const std::vector<std::string>& studiedAfter) {
    ASSERT_EQ(child::Run(NextStart), 0) << "next start";
    ASSERT_EQ(TemporariesLeft(), std::vector<std::string>{});
    std::vector<std::string> expected = studiedBefore;
    if (expected.empty()) {
      // Seeding: the twenty built-in entries, from a whole file or anew.
      for (int k = 0; k < BuiltInEntryCount; ++k) expected.push_back(BuiltInEntries()[k].Str() + ":0");
    }
    expected.insert(expected.end(), op.Typed.begin(), op.Typed.end());
    std::sort(expected.begin(), expected.end());
    const std::vector<std::string> now = StudiedEntries();
    if (now != studiedAfter) {
      ASSERT_EQ(now, expected);
    }
    if (op.Learned.empty()) return;
    const std::string copy = ReadFileBytes(file_names::LearnedCopy), line = op.Learned + "\r\n";
    size_t times = 0;
    for (size_t at = copy.find(line); at != std::string::npos; at = copy.find(line, at + 1)) ++times;
    ASSERT_LE(times, 1u) << "the learned line twice";
    for (const TestRecord& r : ReadVocabulary()) {
      if (r.Line == op.Learned && r.Hits >= LearnedHits) {
        ASSERT_EQ(times, 1u) << "learned, but not in the copy";
      }
    }
  }

  // A fresh empty folder for one run, made current, and an empty one
  // beside it (Elsewhere).
  void FreshFolder() {
    static int serial = 0;
    std::string d = base_ + "/run" + std::to_string(++serial);
    ASSERT_TRUE(fs::create_directory(d));
    ASSERT_TRUE(fs::create_directory(d + "/work"));
    ASSERT_TRUE(fs::create_directory(d + "/elsewhere"));
    ASSERT_EQ(chdir((d + "/work").c_str()), 0);
    folders_ = {d + "/work", d + "/elsewhere"};
  }

  std::vector<std::string> folders_;

  std::string shm_, base_;
};

// One case per operation and kind of fault, so that they run side by side.
class InjectedFaults : public FaultFolders, public ::testing::WithParamInterface<std::tuple<size_t, size_t>> {};

class FolderProbeFaults : public FaultFolders {};

class PowerCuts : public FaultFolders {};

TEST_P(InjectedFaults, EveryCallFailingOrStoppedLeavesOldOrNew) {
  const std::vector<Operation> operations = Operations();
  const Operation& op = operations.at(std::get<0>(GetParam()));
  const Mode3& mode = Modes[std::get<1>(GetParam())];
  int runs = 0;
  {
    SCOPED_TRACE(op.Name);
    // The files before and after an undisturbed run.
    FreshFolder();
    Begin(op);
    const Files old = Snapshot();
    const std::vector<std::string> studiedBefore = PathExists(file_names::Vocabulary) ? StudiedEntries()
                                                                                      : std::vector<std::string>{};
    long calls = 0;
    int code = child::Run(
        [&] {
          faulty_os::Arm(Mode::Off, 0);
          op.Run();
        },
        &calls);
    ASSERT_EQ(code, 0) << "undisturbed run";
    ASSERT_GT(calls, 0);
    const Files fresh = Snapshot();
    ASSERT_TRUE(TemporariesLeft().empty());
    const std::vector<std::string> studiedAfter = StudiedAfterNextStart();

    {
      for (long n = 1; n <= calls; ++n) {
        SCOPED_TRACE(std::string(mode.Name) + " at call " + std::to_string(n) + " of " + std::to_string(calls));
        FreshFolder();
        Begin(op);
        code = child::Run([&] {
          signals::Install();
          faulty_os::Arm(mode.M, n, mode.Err);
          op.Run();
          faulty_os::Disarm();
        });
        ++runs;
        const Files now = Snapshot();
        if (mode.M == Mode::Kill) {
          ASSERT_EQ(code, faulty_os::KillExit);
        } else if (mode.M == Mode::PowerCut) {
          ASSERT_EQ(code, faulty_os::PowerCutExit);
        } else if (mode.M == Mode::Signal) {
          // Ended the orderly way, or done before the next place that looks;
          // whatever was being replaced is finished or discarded whole.
          ASSERT_TRUE(code == EndedBySignal || code == 0) << "exit " << code;
          ASSERT_EQ(TemporariesLeft(), std::vector<std::string>{});
        } else {
          // A failure ends as a run-time error or the refusal, never otherwise.
          ASSERT_TRUE(code == 0 || code == Refused || (code >= 2 && code <= 162)) << "exit " << code;
          // Done as reported: a temporary or a journal that stays was a
          // removal whose failure went unreported.
          if (code == 0) {
            ASSERT_EQ(TemporariesLeft(), std::vector<std::string>{});
          }
        }
        for (const auto& [name, bytes] : now) {
          ASSERT_TRUE(bytes == old.at(name) || bytes == fresh.at(name)) << name << " is neither old nor new";
        }
        if (code == 0 && now.at(EditorCopyName) == std::nullopt) {
          ASSERT_EQ(Differing(now, fresh), "") << "reported as done but not done";
        } else if (code == 0) {
          // A take-back that could not read the copy leaves the words in it
          // for the next one; a copy may also stay once its words are in.
          Files nowButCopy = now, freshButCopy = fresh;
          nowButCopy.erase(EditorCopyName);
          freshButCopy.erase(EditorCopyName);
          ASSERT_TRUE(Differing(nowButCopy, freshButCopy) == "" || now == old) << "copy kept, file changed";
        }
        if (mode.M == Mode::Fail && code != 0 && !op.Typed.empty() && old.at(EditorCopyName) == std::nullopt) {
          // A failed import is undone before the program ends, unless it had
          // already completed: the entries and the reset go together.
          const bool entriesIn = now.at(file_names::Vocabulary) == fresh.at(file_names::Vocabulary);
          const bool linesGone = now.at(file_names::NewVocabulary) == fresh.at(file_names::NewVocabulary);
          ASSERT_EQ(entriesIn, linesGone) << "entries and lines out of step";
        }

        ExpectNextStartRecovers(op, studiedBefore, studiedAfter);
        if (HasFatalFailure()) return;
      }
    }
  }
  std::printf("[          ] %d runs with a fault\n", runs);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<size_t, size_t>>& info) {
  std::string name = Operations().at(std::get<0>(info.param)).Name;
  name += std::string("_") + Modes[std::get<1>(info.param)].Name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, InjectedFaults,
                         ::testing::Combine(::testing::Range<size_t>(0, Operations().size()),
                                            ::testing::Range<size_t>(0, std::size(Modes))),
                         CaseName);


// The folder probe at start failing at each of its calls: a full disk is a
// write failure (101), a failing disk its own error, and only a refusal of
// access or a read-only file system is write protection. Nothing is left.
TEST_F(FolderProbeFaults, FailureAtStartIsWhatItIs) {
  namespace fn = file_names;
  // Expected: what the failing write of the probe gives; Own: the error's
  // run-time number, for a call that fails while a name is looked up.
  struct Row {
    int Err;
    const char* Name;
    int Expected, Own;
  };
  const int full = dos_error::WriteFailed;
  const Row rows[] = {{ENOSPC, "ENOSPC", full, full},
                      {EDQUOT, "EDQUOT", full, full},
                      {EFBIG, "EFBIG", full, full},
                      {EIO, "EIO", dos_error::HardwareFailure, dos_error::HardwareFailure},
                      {EROFS, "EROFS", Refused, dos_error::WriteProtected},
                      {EACCES, "EACCES", Refused, dos_error::AccessDenied},
                      {EPERM, "EPERM", Refused, dos_error::AccessDenied}};
  // The start first looks at ZORVA.DAT itself, then probes: the probe's
  // calls are those after the look.
  FreshFolder();
  long lookCalls = 0, probeCalls = 0;
  ASSERT_EQ(child::Run([] { faulty_os::Arm(Mode::Off, 0); (void)CheckReplaceable(fn::Vocabulary); }, &lookCalls), 0);
  ASSERT_EQ(child::Run(
                [] {
                  faulty_os::Arm(Mode::Off, 0);
                  (void)CheckReplaceable(fn::Vocabulary);
                  if (ProbeFolders({fn::Vocabulary, fn::NewVocabulary, fn::StudyList, fn::LearnedCopy, fn::Readme},
                                   fn::ProbeTemp, fn::DirectoryProbe) != 0)
                    std::_Exit(1);
                },
                &probeCalls),
            0);
  ASSERT_GT(probeCalls, lookCalls);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    int seen = 0;
    for (long n = lookCalls + 1; n <= probeCalls; ++n) {
      SCOPED_TRACE("call " + std::to_string(n));
      FreshFolder();
      const int code = child::Run([&] {
        faulty_os::Arm(Mode::Fail, n, row.Err);
        OpenVocabulary();
      });
      // A call whose failure changes nothing (a removal of what is not
      // there) lets the start go on.
      ASSERT_TRUE(code == 0 || code == row.Expected || code == row.Own) << "exit " << code;
      if (code == 0) continue;
      if (code == row.Expected) ++seen;
      EXPECT_FALSE(PathExists(fn::Vocabulary));
      EXPECT_EQ(TemporariesLeft(), std::vector<std::string>{});
    }
    EXPECT_GT(seen, 0);
  }
}

// The power cut as a disk may have it: of the changes not yet flushed, any
// prefix, any one overtaking those before it, a write torn at a sector;
// node numbers kept; the link targets' folder cut too; and where the disk
// leaves an import to recover, a second cut at each call of that recovery.
// Every disk is old or new file by file (a file appended to in place may
// be part-way until the next start), and after the next start every entry
// is there once.
TEST_F(PowerCuts, EveryDiskACutMayLeaveRecoversToOldOrNew) {
  const auto started = std::chrono::steady_clock::now();
  const std::string keep = base_ + "/keep", statesFile = base_ + "/states";
  int cuts = 0, made = 0, disks = 0, recoveries = 0, secondCuts = 0, secondDisks = 0;
  auto clearKeep = [&] {
    std::error_code ec;
    fs::remove_all(keep, ec);
    fs::create_directory(keep);
  };
  // Runs `work` in a child cut at call `n`; the disks it may leave.
  auto cutAt = [&](const std::function<void()>& work, long n, bool prefixesOnly) {
    fs::remove(statesFile);
    const int code = child::Run([&] {
      signals::Install();
      faulty_os::Watch(folders_, keep, statesFile, prefixesOnly);
      faulty_os::Arm(Mode::Explore, n);
      work();
      faulty_os::Disarm();
    });
    EXPECT_EQ(code, faulty_os::PowerCutExit) << "cut at call " << n;
    return faulty_os::ReadStates(statesFile);
  };
  // The calls worth a cut in `work`: the first, and each after one that
  // changed what the disk may hold (a cut anywhere else finds the same).
  auto cutPoints = [&](const std::function<void()>& work) {
    const std::string changed = base_ + "/changed";
    EXPECT_EQ(child::Run([&] {
      faulty_os::Watch(folders_, keep, statesFile);
      faulty_os::Arm(Mode::Explore, LONG_MAX);
      work();
      faulty_os::Disarm();
      std::string list;
      for (long c : faulty_os::ChangingCalls()) list += std::to_string(c + 1) + "\n";
      WriteFileBytes(changed, list);
    }), 0);
    std::vector<long> points{1};
    for (std::istringstream in(ReadFileBytes(changed)); in;) {
      long n = 0;
      if (in >> n && n != points.back()) points.push_back(n);
    }
    return points;
  };
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.Name);
    FreshFolder();
    Begin(op);
    const Files old = Snapshot();
    const std::vector<std::string> studiedBefore =
        PathExists(file_names::Vocabulary) ? StudiedEntries() : std::vector<std::string>{};
    long calls = 0;
    ASSERT_EQ(child::Run([&] { faulty_os::Arm(Mode::Off, 0); op.Run(); }, &calls), 0) << "undisturbed run";
    const Files fresh = Snapshot();
    const std::vector<std::string> studiedAfter = StudiedAfterNextStart();

    std::set<size_t> tried, triedAgain;  // disks of this operation already checked, by hash
    FreshFolder();
    clearKeep();
    Begin(op);
    const std::vector<long> points = cutPoints(op.Run);
    for (long n : points) {
      if (n > calls) break;
      SCOPED_TRACE("cut at call " + std::to_string(n) + " of " + std::to_string(calls));
      FreshFolder();
      clearKeep();
      Begin(op);
      const std::vector<std::string> folders = folders_;
      const std::vector<faulty_os::DiskState> states = cutAt(op.Run, n, false);
      ++cuts;
      made += static_cast<int>(states.size());
      ASSERT_FALSE(states.empty());
      for (const faulty_os::DiskState& state : states) {
        if (!tried.insert(std::hash<std::string>{}(faulty_os::KeyOf(state))).second) continue;
        ++disks;
        faulty_os::Restore(state, folders, keep);
        const Files now = Snapshot();
        for (const auto& [name, bytes] : now) {
          if (name != op.AppendedTo) {
            ASSERT_TRUE(bytes == old.at(name) || bytes == fresh.at(name)) << name << " is neither old nor new";
          }
        }
        const bool toCut = PathExists(file_names::ImportJournal) && old.at(file_names::Vocabulary) &&
                           now.at(file_names::Vocabulary) &&
                           now.at(file_names::Vocabulary)->size() > old.at(file_names::Vocabulary)->size();
        if (!toCut) {
          ExpectNextStartRecovers(op, studiedBefore, studiedAfter);
          if (HasFatalFailure()) return;
          continue;
        }
        // Entries of an import to take off again: cut again at every call
        // of the opening that recovers them.
        auto reopen = [] {
          OpenVocabulary();
          Close(VocabFile);
        };
        const std::vector<long> recoveryPoints = cutPoints(reopen);
        faulty_os::Restore(state, folders, keep);
        long recovery = 0;
        ASSERT_EQ(child::Run([&] { faulty_os::Arm(Mode::Off, 0); reopen(); }, &recovery), 0);
        ++recoveries;
        for (long m : recoveryPoints) {
          if (m > recovery) break;
          SCOPED_TRACE("second cut at call " + std::to_string(m) + " of " + std::to_string(recovery));
          faulty_os::Restore(state, folders, keep);
          const std::vector<faulty_os::DiskState> again = cutAt(NextStart, m, true);
          ++secondCuts;
          made += static_cast<int>(again.size());
          for (const faulty_os::DiskState& second : again) {
            if (!triedAgain.insert(std::hash<std::string>{}(faulty_os::KeyOf(second))).second) continue;
            ++secondDisks;
            faulty_os::Restore(second, folders, keep);
            ExpectNextStartRecovers(op, studiedBefore, studiedAfter);
            if (HasFatalFailure()) return;
          }
        }
      }
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("[          ] %d cuts and %d second cuts in %d recoveries: %d disks, %d + %d of them different, "
              "checked; %.1f s\n", cuts, secondCuts, recoveries, made, disks, secondDisks, seconds);
}

}  // namespace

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
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "external/editor_copy.h"
#include "external/launch.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/scripted/scripted.h"
#include "platform/signals.h"
#include "store/import.h"
#include "store/purge.h"
#include "store/sort.h"
#include "store/vocab_file.h"
#include "support/faulty_os.h"
#include "support/fixture.h"
#include "text/learned_copy.h"
#include "text/readme.h"
#include "text/study_list.h"

namespace {

namespace fs = std::filesystem;
using faulty_os::Mode;

// Exit codes of the child that runs one operation.
constexpr int Refused = 200;         // the write-protection refusal
constexpr int OtherException = 202;  // anything but a run-time error: a defect
constexpr int EndedBySignal = 203;   // the orderly end a signal asks for

using Files = std::map<std::string, std::optional<std::string>>;

const std::vector<std::string> Temporaries = {
    file_names::VocabularyTemp, file_names::OrderedTemp, file_names::PurgedTemp, file_names::ProbeTemp,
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

std::vector<std::string> TemporariesLeft() {
  std::vector<std::string> left;
  for (const std::string& t : Temporaries)
    if (PathExists(t)) left.push_back(t);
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

// Runs `work` in a child process and returns its exit status, decoded:
// the run-time error number, 0 for success, or one of the codes above.
int InChild(const std::function<void()>& work, long* calls = nullptr) {
  int report[2];
  if (pipe(report) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    int code = 0;
    try {
      work();
    } catch (const RuntimeError& e) {
      code = e.Code;
    } catch (const ProgramExit&) {
      code = Refused;
    } catch (const signals::Interrupted&) {
      code = EndedBySignal;
    } catch (const scripted::ScriptExhausted&) {
      code = Refused;  // the refusal waits for a key that no script gives
    } catch (...) {
      code = OtherException;
    }
    long n = faulty_os::Calls();
    (void)!write(report[1], &n, sizeof n);
    _exit(code);
  }
  close(report[1]);
  long n = 0;
  if (read(report[0], &n, sizeof n) == sizeof n && calls != nullptr) *calls = n;
  close(report[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 1000 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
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
       {"cat > gato:0", "dog > perro:0", "sun > sol:0"}},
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
       [] { AppendLearnedEntry("Brown > Marr\xA2n"); }, {}},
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

  // A fresh empty folder for one run, made current.
  void FreshFolder() {
    static int serial = 0;
    std::string d = base_ + "/run" + std::to_string(++serial);
    ASSERT_TRUE(fs::create_directory(d));
    ASSERT_EQ(chdir(d.c_str()), 0);
  }

  std::string shm_, base_;
};

// One case per operation and kind of fault, so that they run side by side.
class InjectedFaults : public FaultFolders, public ::testing::WithParamInterface<std::tuple<size_t, size_t>> {};

class FolderProbeFaults : public FaultFolders {};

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
    int code = InChild(
        [&] {
          faulty_os::Arm(Mode::Off, 0);
          op.Run();
        },
        &calls);
    ASSERT_EQ(code, 0) << "undisturbed run";
    ASSERT_GT(calls, 0);
    const Files fresh = Snapshot();
    ASSERT_TRUE(TemporariesLeft().empty());

    {
      for (long n = 1; n <= calls; ++n) {
        SCOPED_TRACE(std::string(mode.Name) + " at call " + std::to_string(n) + " of " + std::to_string(calls));
        FreshFolder();
        Begin(op);
        code = InChild([&] {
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
          if (code == 0) ASSERT_EQ(TemporariesLeft(), std::vector<std::string>{});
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

        // The next start: it runs, cleans up, and every entry is there once.
        code = InChild([] {
          OpenVocabulary();
          PurgeLearned();
          ImportNewVocabulary();
          Close(VocabFile);
        });
        ASSERT_EQ(code, 0) << "next start";
        ASSERT_EQ(TemporariesLeft(), std::vector<std::string>{});
        std::vector<std::string> expected = studiedBefore;
        if (expected.empty()) {
          // Seeding: the twenty built-in entries, from a whole file or anew.
          for (int k = 0; k < BuiltInEntryCount; ++k) expected.push_back(BuiltInEntries()[k].Str() + ":0");
        }
        expected.insert(expected.end(), op.Typed.begin(), op.Typed.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(StudiedEntries(), expected);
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
  ASSERT_EQ(InChild([] { faulty_os::Arm(Mode::Off, 0); (void)CheckReplaceable(fn::Vocabulary); }, &lookCalls), 0);
  ASSERT_EQ(InChild(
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
      const int code = InChild([&] {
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

}  // namespace

// Grading stopped at any of its calls, by a kill or a power cut: every
// change the vocabulary shows has its line in ZVDIARIO.TXT, the log holds
// at most the one answer whose change did not land, and the next append
// leaves a log of whole lines. A link in its place follows the owner rule.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drill/grade.h"
#include "drill/study_log.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/scripted/scripted.h"
#include "store/vocab_file.h"
#include "support/child.h"
#include "support/faulty_os.h"
#include "support/fixture.h"
#include "text/learned_copy.h"

namespace {

namespace fs = std::filesystem;
using faulty_os::Mode;

const std::string Header(StudyLogHeader);
const std::string Line = "Red > Rojo";

struct Answer {
  const char* Name;
  int Hits;
  const char* Typed;
  int HitsAfter;
  std::string Logged;
};

class StudyLogStops : public ZorvaTest {
 protected:
  static void Prepare(const Answer& a) {
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    WriteVocabulary({{HeaderText().Str(), 0}, {"Before > Antes", 5}, {Line, a.Hits}, {"After > Despues", 7}});
    EnsureLearnedCopyFile();
    // An earlier session's lines, so that a cut-back shows if it went too far.
    WriteFileBytes(file_names::StudyLog, Header + "2027-01-05T09:00:00+01:00\tinicio\t\t3\t0\n");
  }

  static void GradeRecordTwo(const Answer& a) {
    Assign(VocabFile, file_names::Vocabulary, sizeof(VocabRecord));
    if (TryReset(VocabFile) != 0) RunError(2, "test open");
    Seek(VocabFile, 2);
    VocabRecord r;
    Read(VocabFile, &r);
    uint8_t attempts = 0;
    GradeAnswer(ShortText(a.Typed), r, ShortText(Line), attempts);
  }
};

TEST_F(StudyLogStops, EveryChangeTheVocabularyShowsHasItsLine) {
  const Answer answers[] = {
      {"right", 4, "rojo", 5, "bien\tRed > Rojo\t5\t1"},
      {"failed", 4, "", 3, "mal\tRed > Rojo\t3\t1"},
      {"the learned step", 13, "rojo", 14, "bien\tRed > Rojo\t14\t1"},
  };
  int runs = 0;
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.Name);
    const std::string earlier = Header + "2027-01-05T09:00:00+01:00\tinicio\t\t3\t0\n";
    const std::string line = "2004-01-05T10:15:02+01:00\t" + a.Logged + "\n";
    Prepare(a);
    long calls = 0;
    ASSERT_EQ(child::Run(
                  [&a] {
                    faulty_os::Arm(Mode::Off, 0);
                    GradeRecordTwo(a);
                  },
                  &calls),
              0);
    ASSERT_EQ(ReadFileBytes(file_names::StudyLog), earlier + line);
    for (Mode mode : {Mode::Kill, Mode::PowerCut}) {
      for (long n = 1; n <= calls + 1; ++n) {
        SCOPED_TRACE(std::string(mode == Mode::Kill ? "kill" : "power cut") + " at call " + std::to_string(n) +
                     " of " + std::to_string(calls));
        Prepare(a);
        const int code = child::Run([&a, mode, n] {
          faulty_os::Arm(mode, n);
          GradeRecordTwo(a);
          FileSize(VocabFile);  // the call after the grading
          faulty_os::Disarm();
        });
        ++runs;
        ASSERT_EQ(code, mode == Mode::Kill ? faulty_os::KillExit : faulty_os::PowerCutExit);
        const int hits = ReadVocabulary()[2].Hits;
        ASSERT_TRUE(hits == a.Hits || hits == a.HitsAfter) << hits;
        const std::string log = ReadFileBytes(file_names::StudyLog);
        // The earlier lines always; the answer's line whole, or not yet,
        // or torn where the disk had not taken all of it.
        ASSERT_EQ(log.substr(0, earlier.size()), earlier);
        const std::string rest = log.substr(earlier.size());
        ASSERT_TRUE(rest.empty() || rest == line || (mode == Mode::PowerCut && line.starts_with(rest))) << rest;
        if (hits == a.HitsAfter) {
          ASSERT_EQ(rest, line) << "the vocabulary shows a change the log lacks";
        }
        // The next append cuts a torn line back and adds its own.
        ASSERT_EQ(child::Run([] { LogClosedEntry(Closed::Right, ShortText("a > b"), 1, 1); }), 0);
        const std::string next = "2004-01-05T10:15:02+01:00\tbien\ta > b\t1\t1\n";
        const std::string after = ReadFileBytes(file_names::StudyLog);
        ASSERT_TRUE(after == earlier + next || after == earlier + line + next) << after;
      }
    }
  }
  std::printf("[          ] %d stopped answers\n", runs);
}

}  // namespace

namespace {

// Every disk a power cut may leave during an answer (writes reordered,
// sectors torn), explored: none shows the vocabulary's change without the
// answer's whole line.
TEST_F(StudyLogStops, NoDiskACutMayLeaveShowsAChangeWithoutItsLine) {
  const Answer answers[] = {
      {"right", 4, "rojo", 5, "bien\tRed > Rojo\t5\t1"},
      {"the learned step", 13, "rojo", 14, "bien\tRed > Rojo\t14\t1"},
  };
  const std::string work = fs::current_path().string(), keep = work + "-keep", states = work + "-states";
  int disks = 0;
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.Name);
    const std::string line = "2004-01-05T10:15:02+01:00\t" + a.Logged + "\n";
    for (long n = 1;; ++n) {
      ASSERT_LT(n, 200);
      Prepare(a);
      std::error_code ec;
      fs::remove_all(keep, ec);
      fs::create_directory(keep);
      fs::remove(states, ec);
      const int code = child::Run([&] {
        faulty_os::Watch({work}, keep, states);
        faulty_os::Arm(Mode::Explore, n);
        GradeRecordTwo(a);
        FileSize(VocabFile);
        faulty_os::Disarm();
      });
      if (code == 0) break;  // the answer ran to its end before call n
      ASSERT_EQ(code, faulty_os::PowerCutExit);
      for (const faulty_os::DiskState& disk : faulty_os::ReadStates(states)) {
        ++disks;
        auto bytesOf = [&](const std::string& name) -> std::string {
          const auto at = disk.Names.find(work + "/" + name);
          return at == disk.Names.end() ? std::string() : disk.Nodes.at(at->second).Bytes;
        };
        const std::string vocab = bytesOf(file_names::Vocabulary), log = bytesOf(file_names::StudyLog);
        ASSERT_GE(vocab.size(), 3u * 257);
        const int hits = static_cast<uint8_t>(vocab[2 * 257 + 256]);
        if (hits == a.HitsAfter) {
          ASSERT_NE(log.find(line), std::string::npos) << "call " << n << ": the change without its line";
        }
      }
    }
  }
  std::printf("[          ] %d disks\n", disks);
  std::error_code ec;
  fs::remove_all(keep, ec);
  fs::remove(states, ec);
}

// ZVDIARIO.TXT as a link: followed where it belongs to the user or to the
// folder's owner, as every other file of the program; any other link is
// no file to write (error 5), and nothing is written where it points.
TEST_F(StudyLogStops, ALinkIsFollowedByTheOwnerRule) {
  const std::string target = fs::current_path().string() + "/elsewhere.txt";
  WriteVocabulary({{HeaderText().Str(), 0}, {"a > b", 3}});
  EnsureLearnedCopyFile();
  WriteFileBytes("elsewhere.txt", Header);
  ASSERT_EQ(symlink(target.c_str(), file_names::StudyLog), 0);
  OpenVocabulary();
  BeginStudySession();
  EndStudySession();
  EXPECT_TRUE(fs::is_symlink(file_names::StudyLog));
  EXPECT_EQ(ReadFileBytes("elsewhere.txt"),
            Header + "2004-01-05T10:15:02+01:00\tinicio\t\t1\t0\n2004-01-05T10:15:02+01:00\tfin\t\t\t\n");
  Close(VocabFile);

  if (geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to make";
  const std::string before = ReadFileBytes("elsewhere.txt");
  ASSERT_EQ(lchown(file_names::StudyLog, 65534, 65534), 0);
  OpenVocabulary();
  try {
    BeginStudySession();
    ADD_FAILURE() << "a stranger's link was followed";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Code, 5);
  }
  EXPECT_EQ(ReadFileBytes("elsewhere.txt"), before);
  EXPECT_TRUE(fs::is_symlink(file_names::StudyLog));
}

}  // namespace

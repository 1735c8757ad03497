// A process killed at any moment while it orders the vocabulary or removes
// learned entries leaves a ZORVA.DAT with every entry in it exactly once.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "store/purge.h"
#include "store/sort.h"
#include "store/vocab_file.h"
#include "support/fixture.h"

namespace {

// The store's part of start-up and of the end of a pass: open, remove the
// learned entries, order, and remove again when only learned ones are left.
void StoreWork() {
  OpenVocabulary();
  PurgeLearned();
  const int32_t n = FileSize(VocabFile);
  if (n > 1) {
    SortByHits(VocabFile, 1, n - 1);
    VocabRecord first;
    Seek(VocabFile, 1);
    Read(VocabFile, &first);
    if (first.Hits >= LearnedHits) PurgeLearned();
  }
  Close(VocabFile);
}

pid_t StartStoreWork() {
  pid_t pid = fork();
  if (pid == 0) {
    int code = 0;
    try {
      StoreWork();
    } catch (const RuntimeError& e) {
      code = e.Code;
    } catch (...) {
      code = 1;
    }
    _exit(code);
  }
  return pid;
}

int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

class StoreCrashSafety : public ZorvaTest {
 protected:
  // Small parts, so that the ordering writes as many of them as it does
  // for a very large vocabulary.
  void SetUp() override {
    ZorvaTest::SetUp();
    SortMemoryLimits = SortMemory{64 * 257, true};
  }
  void TearDown() override {
    SortMemoryLimits = SortMemory{};
    ZorvaTest::TearDown();
  }

  // A fresh vocabulary of entries with unique lines, in random order, about
  // one in five of them learned; the last one learned or not by chance.
  void Generate(std::mt19937& rng, int count) {
    entries_.clear();
    std::vector<TestRecord> records{{"an old header", 0}};
    for (int k = 0; k < count; ++k) {
      std::string line = "entry " + std::to_string(k) + " > entrada " + std::to_string(k);
      int hits = static_cast<int>(rng() % 14);
      if (rng() % 5 == 0) hits = std::vector<int>{14, 15, 200}[rng() % 3];
      records.push_back({line, hits});
    }
    std::shuffle(records.begin() + 1, records.end(), rng);
    for (size_t k = 1; k < records.size(); ++k) entries_[records[k].Line] = records[k].Hits;
    WriteVocabulary(records);
  }

  // Every entry still in study is in ZORVA.DAT exactly once with its count, a
  // learned one at most once, and nothing else is there. After a run that
  // was not stopped the entries are in ascending order and no temporary file
  // is left.
  void ExpectEveryEntryOnce(bool finished, const std::string& when) {
    SCOPED_TRACE(when);
    ASSERT_TRUE(PathExists("ZORVA.DAT"));
    std::string bytes = ReadFileBytes("ZORVA.DAT");
    ASSERT_EQ(bytes.size() % 257, 0u);
    auto records = ReadVocabulary();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(entries_.count(records[0].Line), 0u) << "an entry took the header's place";
    std::map<std::string, int> seen;
    int previous = 0;
    for (size_t k = 1; k < records.size(); ++k) {
      auto it = entries_.find(records[k].Line);
      ASSERT_NE(it, entries_.end()) << "record " << k << " is no entry: " << records[k].Line;
      ASSERT_EQ(records[k].Hits, it->second) << records[k].Line;
      ASSERT_EQ(++seen[records[k].Line], 1) << records[k].Line << " is there twice";
      if (finished) {
        ASSERT_GE(records[k].Hits, previous) << "record " << k << " out of order";
        previous = records[k].Hits;
      }
    }
    for (const auto& [line, hits] : entries_) {
      if (hits < LearnedHits) {
        ASSERT_EQ(seen.count(line), 1u) << line << " is missing";
      }
    }
    if (finished) {
      EXPECT_FALSE(PathExists("ZORVA.ORD"));
      EXPECT_FALSE(PathExists("ZORVA.PUR"));
    }
  }

  std::map<std::string, int> entries_;
};

TEST_F(StoreCrashSafety, KilledAtRandomMomentsEveryEntryStaysOnce) {
  constexpr int Entries = 15000;
  constexpr int Trials = 40;
  std::mt19937 rng(7031);

  // How long an undisturbed run takes here, so that the kills spread over it.
  std::vector<double> runs;
  for (int k = 0; k < 3; ++k) {
    Generate(rng, Entries);
    auto start = std::chrono::steady_clock::now();
    int status = WaitFor(StartStoreWork());
    runs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ExpectEveryEntryOnce(true, "undisturbed run");
  }
  std::sort(runs.begin(), runs.end());
  const double span = runs[1];

  int killedMidReplacement = 0;
  for (int trial = 0; trial < Trials; ++trial) {
    Generate(rng, Entries);
    const auto delay = std::chrono::microseconds(static_cast<int64_t>(span * (rng() % 1000) / 1000.0));
    pid_t pid = StartStoreWork();
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    int status = WaitFor(pid);
    if (WIFSIGNALED(status) && (PathExists("ZORVA.ORD") || PathExists("ZORVA.PUR"))) ++killedMidReplacement;
    ExpectEveryEntryOnce(false, "killed after " + std::to_string(delay.count()) + " us, trial " + std::to_string(trial));
    if (HasFatalFailure()) return;

    // The next start goes on from whatever the kill left.
    status = WaitFor(StartStoreWork());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ExpectEveryEntryOnce(true, "restart after trial " + std::to_string(trial));
    if (HasFatalFailure()) return;
  }
  // The kills must have landed inside replacements, or this proved nothing.
  EXPECT_GT(killedMidReplacement, 0);
  std::printf("[          ] %d of %d kills landed while a replacement was being written\n", killedMidReplacement,
              Trials);
}

}  // namespace

// The ordering's new order written behind the program, with the system calls
// made to fail: the failure comes out at the next operation that waits.
#include <cerrno>
#include <string>
#include <vector>

#include "store/sort.h"
#include "store/vocab_file.h"
#include "support/faulty_os.h"
#include "support/fixture.h"

namespace {

class SortBehindTest : public ZorvaTest {
 protected:
  void TearDown() override {
    faulty_os::Disarm();
    if (IsOpen(file_)) Close(file_);
    SortMemoryLimits = SortMemory{};
    ZorvaTest::TearDown();
  }

  RecordFile& Open() {
    Assign(file_, "ZORVA.DAT", sizeof(VocabRecord));
    EXPECT_EQ(TryReset(file_), 0);
    return file_;
  }

  // Entry k is named by a letter; record 0 is a header.
  void WriteEntries(const std::vector<int>& hits) {
    std::vector<TestRecord> records{{"header", 0}};
    for (size_t k = 0; k < hits.size(); ++k) records.push_back({std::string(1, char('A' + k)), hits[k]});
    WriteVocabulary(records);
  }

  RecordFile file_;
};

// A failure while the new order is written behind surfaces at the next
// operation that waits for it, and the old file is left as it was.
TEST_F(SortBehindTest, FailureBehindSurfacesAtTheNextWaitAndLeavesTheOldFile) {
  SortMemoryLimits.BehindFrom = 0;
  WriteEntries({2, 1, 0, 1, 0, 2, 0});
  const std::string before = ReadFileBytes("ZORVA.DAT");
  RecordFile& f = Open();
  // The write of the new records is refused by a full disk.
  faulty_os::Arm(faulty_os::Mode::Off, 0);
  SortByHits(f, 1, 7);
  Close(f);
  const long calls = faulty_os::Calls();
  faulty_os::Disarm();
  bool failed = false;
  for (long n = 1; n <= calls && !failed; ++n) {
    WriteFileBytes("ZORVA.DAT", before);
    RecordFile& g = Open();
    faulty_os::Arm(faulty_os::Mode::Fail, n, ENOSPC);
    try {
      SortByHits(g, 1, 7);
    } catch (const RuntimeError&) {
      faulty_os::Disarm();  // a failure before the new order went behind
      continue;
    }
    try {
      VocabRecord r;
      Seek(g, 1);
      Read(g, &r);  // reads wait for nothing
      Close(g);     // this waits
    } catch (const RuntimeError& e) {
      failed = true;
      EXPECT_EQ(e.Code, dos_error::WriteFailed) << "call " << n;
      faulty_os::Disarm();
      EXPECT_TRUE(ReadFileBytes("ZORVA.DAT") == before) << "call " << n;
      EXPECT_FALSE(PathExists("ZORVA.TMP"));
    }
    faulty_os::Disarm();
    if (IsOpen(g)) Close(g);
  }
  EXPECT_TRUE(failed) << "no call of the ordering could be made to fail";
}

}  // namespace

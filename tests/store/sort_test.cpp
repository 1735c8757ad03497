#include "store/sort.h"

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "store/vocab_file.h"
#include "support/fixture.h"

namespace {

// The ordering as the procedure states it, over the records in memory: two
// records held, every comparison a look at a hit count, every move a
// record copied. The program's file must match it byte for byte.
void ShellSortInMemory(std::vector<std::string>& records, int32_t first, int32_t last) {
  auto at = [&](int32_t k) -> std::string& { return records[static_cast<size_t>(k)]; };
  auto hits = [&](int32_t k) { return static_cast<uint8_t>(at(k)[256]); };
  int32_t gap = last - first + 1;
  while (gap > 1) {
    if (gap < 5)
      gap = 1;
    else
      gap = static_cast<int32_t>(static_cast<int64_t>(gap) * 45454 / 100000);
    for (int32_t i = last - gap; i >= first; --i) {
      const std::string t = at(i);
      int32_t j = i + gap;
      while (j <= last) {
        if (static_cast<uint8_t>(t[256]) <= hits(j)) break;
        at(j - gap) = at(j);
        j += gap;
      }
      at(j - gap) = t;
    }
  }
}

// The whole records of a file's bytes, and what follows them.
std::string SortedInMemory(const std::string& bytes, int32_t first, int32_t last) {
  const size_t whole = bytes.size() / 257;
  std::vector<std::string> records;
  for (size_t k = 0; k < whole; ++k) records.push_back(bytes.substr(k * 257, 257));
  ShellSortInMemory(records, first, last);
  std::string out;
  for (const std::string& r : records) out += r;
  return out + bytes.substr(whole * 257);
}

class SortByHitsTest : public ZorvaTest {
 protected:
  void TearDown() override {
    if (IsOpen(file_)) Close(file_);
    SortMemoryLimits = SortMemory{};
    ZorvaTest::TearDown();
  }

  // Opens ZORVA.DAT the way the program holds it: read and write.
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

  std::string Order() {
    std::string s;
    auto records = ReadVocabulary();
    for (size_t k = 1; k < records.size(); ++k) s += records[k].Line + std::to_string(records[k].Hits) + " ";
    return s;
  }

  RecordFile file_;
};

TEST_F(SortByHitsTest, WorkedCases) {
  struct Case {
    std::vector<int> hits;
    const char* expected;
  };
  const Case cases[] = {
      {{1, 0, 0, 0, 0}, "C0 B0 E0 D0 A1 "},
      {{2, 1, 0, 1, 0, 2, 0}, "G0 E0 C0 D1 B1 F2 A2 "},
  };
  for (const Case& c : cases) {
    WriteEntries(c.hits);
    RecordFile& f = Open();
    SortByHits(f, 1, static_cast<int32_t>(c.hits.size()));
    EXPECT_EQ(Order(), c.expected);
    Close(f);
  }
}

TEST_F(SortByHitsTest, GapsByRangeSize) {
  struct Case {
    int32_t count;
    std::vector<int32_t> gaps;
  };
  const Case cases[] = {
      {-1, {}},
      {0, {}},
      {1, {}},
      {2, {1}},
      {3, {1}},
      {4, {1}},
      {5, {2, 1}},
      {6, {2, 1}},
      {7, {3, 1}},
      {8, {3, 1}},
      {9, {4, 1}},
      {10, {4, 1}},
      {11, {4, 1}},
      {12, {5, 2, 1}},
      {13, {5, 2, 1}},
      {20, {9, 4, 1}},
      {100, {45, 20, 9, 4, 1}},
      {1000, {454, 206, 93, 42, 19, 8, 3, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(SortGaps(c.count), c.gaps) << c.count << " records";
}

TEST_F(SortByHitsTest, UnsignedHitsAndLearnedEntriesLast) {
  WriteEntries({200, 14, 13, 0, 255, 1, 14});
  RecordFile& f = Open();
  SortByHits(f, 1, 7);
  EXPECT_EQ(Order(), "D0 F1 C13 B14 G14 A200 E255 ");
}

// The same random file ordered both ways must come out byte for byte equal,
// over many sizes and kinds of hit counts, with ranges that leave records on
// either side and a trailing fragment behind the last record.
TEST_F(SortByHitsTest, MatchesTheOrderingOnTheFile) {
  std::mt19937 rng(20240611);
  enum Kind { Uniform, Equal, TwoValues, Wide, Ascending, Descending, NearlySorted, KindCount };
  auto makeFile = [&](int32_t records, Kind kind, bool fragment) {
    std::string bytes(static_cast<size_t>(records) * 257, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    for (int32_t k = 0; k < records; ++k) {
      uint8_t h = 0;
      switch (kind) {
        case Uniform: h = static_cast<uint8_t>(rng() % 14); break;
        case Equal: h = 3; break;
        case TwoValues: h = static_cast<uint8_t>(rng() % 2); break;
        case Wide: h = static_cast<uint8_t>(rng()); break;
        case Ascending: h = static_cast<uint8_t>(k * 14 / records); break;
        case Descending: h = static_cast<uint8_t>(13 - k * 14 / records); break;
        case NearlySorted: h = static_cast<uint8_t>(k * 14 / records + (rng() % 10 == 0 ? 1 : 0)); break;
        default: break;
      }
      bytes[static_cast<size_t>(k) * 257 + 256] = static_cast<char>(h);
    }
    if (fragment) bytes += std::string(1 + rng() % 200, 'z');
    return bytes;
  };
  auto check = [&](int32_t records, int32_t first, int32_t last, Kind kind, bool fragment) {
    std::string before = makeFile(records, kind, fragment);
    WriteFileBytes("ZORVA.DAT", before);
    RecordFile& f = Open();
    SortByHits(f, first, last);
    Close(f);
    std::string got = ReadFileBytes("ZORVA.DAT"), want = SortedInMemory(before, first, last);
    ASSERT_EQ(got.size(), want.size());
    ASSERT_TRUE(got == want) << records << " records, range " << first << ".." << last << ", kind " << kind;
    EXPECT_FALSE(PathExists("ZORVA.ORD"));
  };
  // With the parts made small, short ranges cross many of them; without the
  // view the records are read where they lie.
  const SortMemory limits[] = {
      {},
      {1, true},
      {3 * 257, true},
      {7 * 257 + 100, true},
      {1, false},
      {5 * 257, false},
      {SortMemory{}.PartBytes, false},
  };
  for (const SortMemory& limit : limits) {
    SortMemoryLimits = limit;
    SCOPED_TRACE("parts of " + std::to_string(limit.PartBytes) + " bytes, " + (limit.View ? "viewed" : "read"));
    for (int trial = 0; trial < 60; ++trial) {
      const int32_t records = 1 + static_cast<int32_t>(rng() % (trial < 40 ? 40 : 400));
      const int32_t first = 1 + static_cast<int32_t>(rng() % 4);
      if (first > records) continue;
      const int32_t last = records - 1 - static_cast<int32_t>(rng() % 3);
      check(records, first, std::max(first - 1, last), static_cast<Kind>(trial % KindCount), rng() % 4 == 0);
      if (HasFatalFailure()) return;
    }
  }
  // Ranges of the size of a real vocabulary, viewed and read.
  SortMemoryLimits = SortMemory{};
  check(12000, 7, 11990, Wide, true);
  check(9000, 1, 8999, NearlySorted, false);
  SortMemoryLimits = SortMemory{SortMemory{}.PartBytes, false};
  check(8200, 1, 8199, Uniform, false);
}

TEST_F(SortByHitsTest, RecordsOutsideTheRangeKeepTheirBytes) {
  WriteEntries({9, 8, 7, 6, 5, 4, 3, 2});
  WriteFileBytes("ZORVA.DAT", std::string(257, '\xEE') + ReadFileBytes("ZORVA.DAT").substr(257));
  std::string before = ReadFileBytes("ZORVA.DAT");
  RecordFile& f = Open();
  SortByHits(f, 3, 6);
  EXPECT_EQ(Order(), "A9 B8 F4 E5 D6 C7 G3 H2 ");
  std::string after = ReadFileBytes("ZORVA.DAT");
  EXPECT_EQ(after.substr(0, 3 * 257), before.substr(0, 3 * 257));
  EXPECT_EQ(after.substr(7 * 257), before.substr(7 * 257));
}

// Nothing that is already in order is written: not the file, not a
// temporary one.
TEST_F(SortByHitsTest, NothingWrittenWhenNothingMoves) {
  struct Case {
    std::vector<int> hits;
    int32_t first, last;
  };
  const Case cases[] = {
      {std::vector<int>(20, 0), 1, 20},
      {{0, 0, 1, 1, 5, 13, 14, 200}, 1, 8},
      {{5, 3}, 1, 1},
      {{5, 3}, 2, 1},
      {{9, 3, 4, 5}, 2, 4},
  };
  for (const Case& c : cases) {
    WriteEntries(c.hits);
    const auto old = std::filesystem::last_write_time("ZORVA.DAT") - std::chrono::hours(24 * 365 * 10);
    std::filesystem::last_write_time("ZORVA.DAT", old);
    const FileIdentity before = IdentityOf("ZORVA.DAT");
    RecordFile& f = Open();
    SortByHits(f, c.first, c.last);
    EXPECT_EQ(IdentityOf("ZORVA.DAT"), before);
    EXPECT_EQ(std::filesystem::last_write_time("ZORVA.DAT"), old);
    EXPECT_FALSE(PathExists("ZORVA.ORD"));
    Close(f);
  }
}

// After a sort that moved records the handle is on the new file, open for
// reading and writing, and the old inode is gone from the name.
TEST_F(SortByHitsTest, FileIsOpenOnTheOrderedFileAfterwards) {
  WriteEntries({3, 1, 2});
  RecordFile& f = Open();
  SortByHits(f, 1, 3);
  EXPECT_TRUE(IsOpen(f));
  EXPECT_EQ(FileSize(f), 4);
  VocabRecord r;
  Seek(f, 1);
  Read(f, &r);
  EXPECT_EQ(r.Line.Str(), "B");
  r.Hits = 9;
  Seek(f, 1);
  Write(f, &r);
  EXPECT_EQ(Order(), "B9 C2 A3 ");
  EXPECT_FALSE(PathExists("ZORVA.ORD"));
}

TEST_F(SortByHitsTest, StaleTemporaryLinkIsNotFollowed) {
  WriteFileBytes("victim", "keep me");
  std::filesystem::create_symlink("victim", "ZORVA.ORD");
  WriteEntries({2, 1});
  RecordFile& f = Open();
  SortByHits(f, 1, 2);
  EXPECT_EQ(Order(), "B1 A2 ");
  EXPECT_EQ(ReadFileBytes("victim"), "keep me");
  EXPECT_FALSE(PathExists("ZORVA.ORD"));
}

TEST_F(SortByHitsTest, RangePastTheEndFailsAndLeavesTheFile) {
  WriteEntries({2, 1, 0});
  std::string before = ReadFileBytes("ZORVA.DAT");
  RecordFile& f = Open();
  try {
    SortByHits(f, 1, 4);
    FAIL() << "a range past the end must fail";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Code, dos_error::ShortRead);
  }
  EXPECT_EQ(ReadFileBytes("ZORVA.DAT"), before);
  EXPECT_FALSE(PathExists("ZORVA.ORD"));
}

}  // namespace

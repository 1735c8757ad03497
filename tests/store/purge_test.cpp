#include "store/purge.h"

#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_names.h"
#include "store/vocab_file.h"
#include "support/fixture.h"

namespace {

class PurgeLearnedTest : public ZorvaTest {
 protected:
  // Opens ZORVA.DAT as it stands, without the header rewrite of
  // OpenVocabulary, so that a test sees what the removal itself does.
  void OpenAsIs() {
    Assign(VocabFile, file_names::Vocabulary, sizeof(VocabRecord));
    ASSERT_EQ(TryReset(VocabFile), 0);
  }

  static std::string Lines(const std::vector<TestRecord>& records) {
    std::string s;
    for (size_t k = 1; k < records.size(); ++k) s += records[k].Line + ":" + std::to_string(records[k].Hits) + " ";
    return s;
  }
};

TEST_F(PurgeLearnedTest, NothingHappensWithoutAnEntry) {
  for (const std::string& bytes : {std::string(), RecordBytes("old header", 14)}) {
    WriteFileBytes("ZORVA.DAT", bytes);
    OpenAsIs();
    PurgeLearned();
    EXPECT_EQ(FilePos(VocabFile), 0);
    EXPECT_EQ(ReadFileBytes("ZORVA.DAT"), bytes);
    EXPECT_FALSE(PathExists("ZORVA.PUR"));
    Close(VocabFile);
  }
}

// Only the last record decides; when it is still in study nothing moves,
// and the position is past the record the test read.
TEST_F(PurgeLearnedTest, LastEntryInStudyKeepsEverything) {
  WriteVocabulary({{"old header", 0}, {"a", 14}, {"b", 200}, {"c", 13}});
  std::string before = ReadFileBytes("ZORVA.DAT");
  OpenAsIs();
  PurgeLearned();
  EXPECT_EQ(FilePos(VocabFile), 4);
  EXPECT_TRUE(Eof(VocabFile));
  EXPECT_EQ(ReadFileBytes("ZORVA.DAT"), before);
  EXPECT_FALSE(PathExists("ZORVA.PUR"));
}

TEST_F(PurgeLearnedTest, LearnedLastDropsEveryLearnedEntry) {
  struct Case {
    std::vector<TestRecord> records;
    const char* kept;
  };
  const Case cases[] = {
      {{{"old header", 0}, {"a", 3}, {"b", 14}, {"c", 0}, {"d", 15}, {"e", 13}, {"f", 14}}, "a:3 c:0 e:13 "},
      {{{"old header", 0}, {"a", 200}, {"b", 7}, {"c", 15}}, "b:7 "},
      {{{"old header", 0}, {"a", 1}, {"b", 255}, {"c", 2}, {"d", 200}}, "a:1 c:2 "},
      {{{"old header", 0}, {"a", 14}, {"b", 14}, {"c", 14}}, ""},
      // The header is the header whatever its count.
      {{{"old header", 77}, {"a", 5}, {"b", 14}}, "a:5 "},
  };
  for (const Case& c : cases) {
    WriteVocabulary(c.records);
    OpenAsIs();
    PurgeLearned();
    auto after = ReadVocabulary();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(Lines(after), c.kept);
    EXPECT_EQ(after[0].Line, HeaderText().Str());
    EXPECT_EQ(after[0].Hits, 0);
    EXPECT_FALSE(PathExists("ZORVA.PUR"));
    EXPECT_TRUE(IsOpen(VocabFile));
    EXPECT_EQ(FilePos(VocabFile), 1);
    EXPECT_EQ(FileSize(VocabFile), static_cast<int32_t>(after.size()));
    Close(VocabFile);
  }
}

// The handle is on the new file: what the drill reads and writes next goes
// to ZORVA.DAT.
TEST_F(PurgeLearnedTest, DrillGoesOnInTheNewFile) {
  WriteVocabulary({{"h", 0}, {"gone", 14}, {"kept", 2}, {"also gone", 14}});
  OpenVocabulary();
  PurgeLearned();
  VocabRecord r;
  Read(VocabFile, &r);
  EXPECT_EQ(r.Line.Str(), "kept");
  r.Hits = 3;
  Seek(VocabFile, 1);
  Write(VocabFile, &r);
  EXPECT_EQ(Lines(ReadVocabulary()), "kept:3 ");
}

TEST_F(PurgeLearnedTest, StaleTemporaryFileIsReplaced) {
  WriteFileBytes("ZORVA.PUR", std::string(1000, 'x'));
  WriteVocabulary({{"h", 0}, {"a", 1}, {"b", 14}});
  OpenVocabulary();
  PurgeLearned();
  EXPECT_EQ(Lines(ReadVocabulary()), "a:1 ");
  EXPECT_EQ(ReadFileBytes("ZORVA.DAT").size(), 2u * 257);
  EXPECT_FALSE(PathExists("ZORVA.PUR"));
}

TEST_F(PurgeLearnedTest, StaleTemporaryLinkIsNotFollowed) {
  WriteFileBytes("victim", "must stay as it is");
  std::filesystem::create_symlink("victim", "ZORVA.PUR");
  WriteVocabulary({{"h", 0}, {"a", 1}, {"b", 14}});
  OpenVocabulary();
  PurgeLearned();
  EXPECT_EQ(ReadFileBytes("victim"), "must stay as it is");
  EXPECT_EQ(Lines(ReadVocabulary()), "a:1 ");
  EXPECT_FALSE(PathExists("ZORVA.PUR"));
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status("ZORVA.DAT")));
}

// Bytes at the end that make no whole record (a torn append) are no entry:
// the rebuilt file is made of the whole records alone.
TEST_F(PurgeLearnedTest, TrailingFragmentIsDropped) {
  WriteVocabulary({{"h", 0}, {"a", 1}, {"b", 14}});
  WriteFileBytes("ZORVA.DAT", ReadFileBytes("ZORVA.DAT") + "partial");
  OpenAsIs();
  PurgeLearned();
  EXPECT_EQ(Lines(ReadVocabulary()), "a:1 ");
  EXPECT_EQ(ReadFileBytes("ZORVA.DAT").size(), 2u * 257);
  EXPECT_FALSE(PathExists("ZORVA.PUR"));
}

// More entries than one block of the copy, learned ones spread among them.
TEST_F(PurgeLearnedTest, LargeFileKeepsOrder) {
  std::vector<TestRecord> records{{"h", 0}};
  std::string expected;
  for (int k = 0; k < 10000; ++k) {
    int hits = (k * 7) % 17;
    std::string name = std::to_string(k);
    records.push_back({name, hits});
    if (hits < 14) expected += name + ":" + std::to_string(hits) + " ";
  }
  records.push_back({"last", 14});
  WriteVocabulary(records);
  OpenVocabulary();
  PurgeLearned();
  EXPECT_EQ(Lines(ReadVocabulary()), expected);
}

}  // namespace

namespace {

TEST_F(PurgeLearnedTest, ReplacedFileKeepsItsAccessRights) {
  WriteVocabulary({{"h", 0}, {"a", 1}, {"b", 14}});
  namespace fs = std::filesystem;
  fs::permissions("ZORVA.DAT", fs::perms::owner_read | fs::perms::owner_write);
  OpenVocabulary();
  PurgeLearned();
  EXPECT_EQ(fs::status("ZORVA.DAT").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Lines(ReadVocabulary()), "a:1 ");
}

}  // namespace

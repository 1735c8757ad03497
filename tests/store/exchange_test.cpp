#include "store/exchange.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/files.h"
#include "platform/process.h"
#include "store/import.h"
#include "store/vocab_file.h"
#include "support/fixture.h"

// Beside TestRecord, where the comparisons of vectors look.
static bool operator==(const TestRecord& a, const TestRecord& b) { return a.Line == b.Line && a.Hits == b.Hits; }
static std::ostream& operator<<(std::ostream& o, const TestRecord& r) { return o << "[" << r.Line << "] " << r.Hits; }

namespace {

// The decks by their names, read as the command line reads them without
// options; `imported` the entries each gave.
bool ImportFiles(const std::vector<std::string>& files, std::vector<int32_t>& imported, std::string& error,
                 std::vector<DeckCounts>* all = nullptr) {
  std::vector<DeckToImport> decks;
  decks.reserve(files.size());
  for (const std::string& f : files) decks.push_back({f, f});
  std::vector<DeckCounts> counts;
  const bool ok = ImportDecks(decks, DeckReading{}, counts, error);
  imported.clear();
  for (const DeckCounts& c : counts) imported.push_back(c.Imported);
  if (all) *all = counts;
  return ok;
}

class ExchangeTest : public ZorvaTest {
 protected:
  void SetUp() override {
    ZorvaTest::SetUp();
    WriteVocabulary({{"header", 0}, {"Black > Negro", 3}, {"Red > Rojo", 13}});
    OpenVocabulary();
    before_ = ReadFileBytes("ZORVA.DAT");
  }
  void TearDown() override {
    if (IsOpen(VocabFile)) Close(VocabFile);
    ZorvaTest::TearDown();
  }
  std::vector<TestRecord> Appended() {
    std::vector<TestRecord> all = ReadVocabulary();
    return std::vector<TestRecord>(all.begin() + 3, all.end());
  }
  std::string Export() {
    std::string out;
    ExportVocabulary([&](std::string_view block) { out += block; });
    return out;
  }
  std::string before_;
};

TEST_F(ExchangeTest, DecksAppendTheirEntriesAsLinesOfNewVocabularyMakeThem) {
  WriteFileBytes("a.tsv", "  give up  \t  rendirse, abandonar \t2\ncaf\xC3\xA9\tcaf\xC3\xA9 con leche\n");
  WriteFileBytes("b.csv", "ni\xF1o,\"child, kid\",13\n" + std::string(248, 'w') + ",long\n");
  std::vector<int32_t> counts;
  std::string error;
  ASSERT_TRUE(ImportFiles({"a.tsv", "b.csv"}, counts, error)) << error;
  EXPECT_EQ(counts, (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(ReadFileBytes("ZORVA.DAT").substr(0, before_.size()), before_);
  EXPECT_EQ(Appended(), (std::vector<TestRecord>{{"give up > rendirse, abandonar", 2},
                                                 {"caf\x82 > caf\x82 con leche", 0},
                                                 {"ni\xA4o > child, kid", 13},
                                                 {std::string(248, 'w') + " > long", 0}}));
  EXPECT_FALSE(PathExists("ZORVA.JNL"));
}

TEST_F(ExchangeTest, ARefusedDeckLeavesTheVocabularyAsItWas) {
  // More than one block of the first deck has reached the file by the time
  // the second one is refused.
  std::string many;
  for (int i = 0; i < 5000; ++i) many.append("w").append(std::to_string(i)).append("\tt\n");
  WriteFileBytes("good.tsv", many);
  WriteFileBytes("bad.tsv", "red\trojo\nblue\tazul\t99\n");
  std::vector<int32_t> counts;
  std::string error;
  EXPECT_FALSE(ImportFiles({"good.tsv", "bad.tsv"}, counts, error));
  EXPECT_EQ(error, "bad.tsv:2: hits must be a number from 0 to 13, not \"99\"");
  EXPECT_FALSE(ImportFiles({"missing.tsv"}, counts, error));
  EXPECT_EQ(error, "missing.tsv: no such file");
  Close(VocabFile);
  EXPECT_EQ(ReadFileBytes("ZORVA.DAT"), before_);
  EXPECT_FALSE(PathExists("ZORVA.JNL"));
}

// A deck import stopped after its first block (or with all its entries on
// the disk but the journal still there) is undone at the next start from
// the journal alone, whatever has become of the deck: whether or not there
// is a ZVNUEVO.TXT, and with a sector of the end never written. A journal
// that was not written for the vocabulary as it stands (the record before
// the import or the first one appended is not as it was) is set aside and
// ZORVA.DAT keeps every byte.
TEST_F(ExchangeTest, AStoppedDeckImportIsUndoneWhateverBecameOfTheDeck) {
  std::string deck;
  for (int i = 0; i < 5000; ++i)
    deck.append("w").append(std::to_string(i)).append("\tt\xC3\xA9\t").append(std::to_string(i % 14)).append("\n");
  const size_t length = before_.size();
  enum Then { Undone, SetAside };
  auto changeByte = [](size_t at) {
    return [at] {
      std::string dat = ReadFileBytes("ZORVA.DAT");
      dat[at] ^= 0x20;
      WriteFileBytes("ZORVA.DAT", dat);
    };
  };
  const struct {
    const char* what;
    bool flushed;  // every entry on the disk, Complete() never called
    std::function<void()> afterStop;
    Then then;
  } cases[] = {
      {"as it was", false, [] {}, Undone},
      {"all appended", true, [] {}, Undone},
      {"beside a ZVNUEVO.TXT", false, [] { WriteFileBytes("ZVNUEVO.TXT", "a > b\r\n"); }, Undone},
      {"a sector never written",
       false,
       [] {
         std::string dat = ReadFileBytes("ZORVA.DAT");
         std::fill(dat.begin() + 512 * 40, dat.begin() + 512 * 41, '\0');
         WriteFileBytes("ZORVA.DAT", dat);
       },
       Undone},
      {"the deck changed", false,
       [&] { WriteFileBytes("deck.tsv", "changed\tt\n" + deck.substr(deck.find('\n') + 1)); }, Undone},
      {"the deck gone", false, [] { std::remove("deck.tsv"); }, Undone},
      {"the deck refused now", false, [&] { WriteFileBytes("deck.tsv", deck + "alone\n"); }, Undone},
      {"a letter of a later entry changed", false, changeByte(length + 257 * 100 + 2), Undone},
      {"a record more than the deck makes", true,
       [] { WriteFileBytes("ZORVA.DAT", ReadFileBytes("ZORVA.DAT") + std::string(257, 'x')); }, Undone},
      {"the record before the import changed", false, changeByte(length - 257 + 3), SetAside},
      {"the first entry appended changed", false, changeByte(length + 2), SetAside},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes("deck.tsv", deck);
    {
      DeckAppender entries({process::AbsoluteName("deck.tsv")});
      std::string error;
      DeckCounts counts;
      ASSERT_TRUE(ReadDeckEntries("deck.tsv", "deck.tsv", DeckReading{},
                                  [&]() -> VocabRecord& { return entries.Next(); }, counts, error))
          << error;
      if (c.flushed) entries.Flush();
      ASSERT_TRUE(entries.Begun());
      // Neither completed nor rolled back: as a kill leaves it.
    }
    ASSERT_TRUE(PathExists("ZORVA.JNL"));
    Close(VocabFile);
    c.afterStop();
    const std::string stopped = ReadFileBytes("ZORVA.DAT");
    ASSERT_GT(stopped.size(), before_.size());
    OpenVocabulary();
    Close(VocabFile);
    EXPECT_FALSE(PathExists("ZORVA.JNL"));
    if (c.then == Undone) {
      EXPECT_EQ(ReadFileBytes("ZORVA.DAT"), before_);
      EXPECT_FALSE(PathExists("ZORVA.JNX"));
    } else {
      EXPECT_EQ(ReadFileBytes("ZORVA.DAT"), stopped);
      EXPECT_TRUE(PathExists("ZORVA.JNX"));
      std::remove("ZORVA.JNX");
      WriteFileBytes("ZORVA.DAT", before_);
    }
    std::remove("ZVNUEVO.TXT");
    OpenVocabulary();
  }
}

// The recovery reads the deck as the import did, leaving out what was there
// before it and what came twice: a stopped import of a deck with such
// entries is undone too.
TEST_F(ExchangeTest, AStoppedImportOfADeckWithEntriesThereAlreadyIsUndone) {
  std::string deck = "Black\tNegro\t5\n";
  for (int i = 0; i < 5000; ++i) deck.append("w").append(std::to_string(i % 3000)).append("\tt\n");
  WriteFileBytes("deck.tsv", deck);
  {
    KnownEntries known;
    known.AddVocabulary(FileSize(VocabFile));
    known.AddLearnedCopy();
    DeckReading how;
    how.Known = &known;
    DeckAppender entries({process::AbsoluteName("deck.tsv")});
    DeckCounts counts;
    std::string error;
    ASSERT_TRUE(ReadDeckEntries("deck.tsv", "deck.tsv", how, [&]() -> VocabRecord& { return entries.Next(); },
                                counts, error))
        << error;
    EXPECT_EQ(counts.Imported, 3000);
    EXPECT_EQ(counts.AlreadyThere, 2001);
    entries.Flush();
    // Neither completed nor rolled back: as a kill leaves it.
  }
  Close(VocabFile);
  ASSERT_GT(ReadFileBytes("ZORVA.DAT").size(), before_.size());
  OpenVocabulary();
  Close(VocabFile);
  EXPECT_EQ(ReadFileBytes("ZORVA.DAT"), before_);
  EXPECT_FALSE(PathExists("ZORVA.JNL"));
  EXPECT_FALSE(PathExists("ZORVA.JNX"));
  OpenVocabulary();
}

// The journal names no deck, so any name the system allows is imported.
TEST_F(ExchangeTest, ADeckNameWithALineBreakIsImported) {
#ifdef _WIN32
  GTEST_SKIP() << "no file name holds a line break on Windows";
#endif
  int k = 0;
  for (const char* name : {"a\nb.tsv", "a\rb.tsv"}) {
    WriteFileBytes(name, "word" + std::to_string(++k) + "\trojo\n");
    std::vector<int32_t> counts;
    std::string error;
    EXPECT_TRUE(ImportFiles({name}, counts, error)) << error;
    EXPECT_EQ(counts, std::vector<int32_t>{1});
  }
  Close(VocabFile);
  EXPECT_EQ(ReadVocabulary().size(), before_.size() / 257 + 2);
  EXPECT_FALSE(PathExists("ZORVA.JNL"));
}

TEST_F(ExchangeTest, ExportWritesTheEntriesInStudyAsTabSeparatedUtf8) {
  Close(VocabFile);
  WriteVocabulary({{"header", 0},
                   {"Brown > Marr\xA2n; Casta\xA4o", 0},
                   {"learned > aprendida", 14},
                   {"deleted > borrada", 15},
                   {"a\tb > c\rd\ne", 7},
                   {"x>y>z", 13},
                   {"no separator", 1}});
  ASSERT_EQ(OpenVocabularyToRead(), 0);
  EXPECT_EQ(Export(),
            "#separator:tab\n#html:false\n#columns:word\ttranslations\thits\n"
            "Brown\tMarr\xC3\xB3n; Casta\xC3\xB1o\t0\n"
            // Control codes as their pictures, which the import makes codes again.
            "a\xE2\x90\x89" "b\tc\xE2\x90\x8D" "d\xE2\x90\x8A" "e\t7\n"
            "x\ty>z\t13\n"
            "no separator\t\"\"\t1\n");
}

// Exported and imported into a new folder, the entries come back once: the
// twenty built-in ones are there already; into the same folder, nothing
// comes in at all.
TEST_F(ExchangeTest, ExportThenImportGivesTheSameRecordsOnce) {
  Close(VocabFile);
  std::remove("ZORVA.DAT");
  OpenVocabulary();  // the twenty built-in entries
  Close(VocabFile);
  WriteVocabulary({{"header", 0}, {"Black > Negro", 3}, {"casa > house", 5}, {"Red > Rojo", 13}});
  ASSERT_EQ(OpenVocabularyToRead(), 0);
  const std::string text = Export();
  const std::vector<TestRecord> exported = ReadVocabulary();
  WriteFileBytes("out.tsv", text);
  std::vector<int32_t> counts;
  std::vector<DeckCounts> all;
  std::string error;
  ASSERT_TRUE(ImportFiles({"out.tsv"}, counts, error, &all)) << error;
  EXPECT_EQ(all[0].Imported, 0);
  EXPECT_EQ(all[0].AlreadyThere, 3);
  EXPECT_EQ(ReadVocabulary(), exported);

  Close(VocabFile);
  std::remove("ZORVA.DAT");
  OpenVocabulary();
  const std::vector<TestRecord> builtIn = ReadVocabulary();
  ASSERT_EQ(builtIn.size(), 21u);
  ASSERT_TRUE(ImportFiles({"out.tsv"}, counts, error, &all)) << error;
  EXPECT_EQ(all[0].Imported, 1);
  EXPECT_EQ(all[0].AlreadyThere, 2);
  std::vector<TestRecord> want = builtIn;
  want.push_back({"casa > house", 5});
  EXPECT_EQ(ReadVocabulary(), want);
}

TEST_F(ExchangeTest, StatsCountEntriesByHitsLearnedAndTheWayDone) {
  Close(VocabFile);
  std::vector<TestRecord> recs{{"header", 0}};
  for (int i = 0; i < 8; ++i) recs.push_back({"a > b", 0});
  for (int i = 0; i < 4; ++i) recs.push_back({"a > b", 1});
  recs.push_back({"a > b", 13});
  recs.push_back({"gone > ido", 14});
  recs.push_back({"gone > ido", 15});
  WriteVocabulary(recs);
  ASSERT_EQ(OpenVocabularyToRead(), 0);
  const std::string copy =
      "\r\n==================================\r\n            Zorva 1.03\r\nCOPIA DEL VOCABULARIO YA APRENDIDO\r\n"
      "    Desde : Sab  Ene 02, 2027\r\n==================================\r\n\r\n\r\n"
      "uno > one\r\ndos > two\r\ntres > three\r\n";
  // 13 entries, 17 hits: 17 / (14 x 13) = 9.34 %.
  std::string expected = "Entradas en estudio: 13\n"
                         "   0 aciertos:       8 ########################################\n"
                         "   1 aciertos:       4 ####################\n";
  for (int h = 2; h <= 12; ++h) expected += (h < 10 ? "   " : "  ") + std::to_string(h) + " aciertos:       0\n";
  expected += "  13 aciertos:       1 #####\n"
              "Aprendidas hasta ahora: 3 (desde Sab  Ene 02, 2027)\n"
              "Camino recorrido hacia aprendidas: 9,3 %\n";
  EXPECT_EQ(VocabularyStats(copy), expected);
  EXPECT_NE(VocabularyStats("").find("Aprendidas hasta ahora: 0\n"), std::string::npos);
}

// The deck that was looked at is the deck read: a link swapped in just
// after the deck's name was resolved (a hook runs there) is not followed.
TEST_F(ExchangeTest, TheDeckCheckedIsTheDeckRead) {
  std::filesystem::create_directory("a");
  std::filesystem::create_directory("b");
  WriteFileBytes("a/deck.tsv", "one\tuno\n");
  WriteFileBytes("b/deck.tsv", "two\tdos\nthree\ttres\n");
  std::filesystem::create_symlink("a/deck.tsv", "deck.tsv");
  file_system::AfterResolve = [](std::string_view name) {
    if (name != "deck.tsv") return;
    std::filesystem::remove("deck.tsv");
    std::filesystem::create_symlink("b/deck.tsv", "deck.tsv");
    file_system::AfterResolve = nullptr;
  };
  std::deque<VocabRecord> read;
  DeckCounts counts;
  std::string error;
  const bool ok = ReadDeckEntries("deck.tsv", "deck.tsv", DeckReading{},
                                  [&]() -> VocabRecord& { return read.emplace_back(); }, counts, error);
  const bool swapped = file_system::AfterResolve == nullptr;
  file_system::AfterResolve = nullptr;
  ASSERT_TRUE(swapped);
  ASSERT_TRUE(ok) << error;
  ASSERT_EQ(counts.Imported, 1);
  EXPECT_EQ(read.front().Line.Str(), "one > uno");
}

}  // namespace

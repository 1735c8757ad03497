#include "store/exchange.h"

#include <string>
#include <vector>

#include "platform/files.h"
#include "store/import.h"
#include "store/vocab_file.h"
#include "support/fixture.h"

// Beside RecordSpec, where the comparisons of vectors look.
static bool operator==(const RecordSpec& a, const RecordSpec& b) { return a.Line == b.Line && a.Hits == b.Hits; }
static std::ostream& operator<<(std::ostream& o, const RecordSpec& r) { return o << "[" << r.Line << "] " << r.Hits; }

namespace {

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
  std::vector<RecordSpec> Appended() {
    std::vector<RecordSpec> all = ReadVocabulary();
    return std::vector<RecordSpec>(all.begin() + 3, all.end());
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
  WriteFileBytes("b.csv", "ni\xF1o,\"child, kid\",13\n" + std::string(300, 'w') + ",long\n");
  std::vector<int32_t> counts;
  std::string error;
  ASSERT_TRUE(ImportDecks({"a.tsv", "b.csv"}, counts, error)) << error;
  EXPECT_EQ(counts, (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(ReadFileBytes("ZORVA.DAT").substr(0, before_.size()), before_);
  EXPECT_EQ(Appended(), (std::vector<RecordSpec>{{"give up > rendirse, abandonar", 2},
                                                 {"caf\x82 > caf\x82 con leche", 0},
                                                 {"ni\xA4o > child, kid", 13},
                                                 {std::string(255, 'w'), 0}}));
  EXPECT_FALSE(PathExists("ZORVA.JNL"));
}

TEST_F(ExchangeTest, ARefusedDeckLeavesTheVocabularyAsItWas) {
  // More than one block of the first deck has reached the file by the time
  // the second one is refused.
  std::string many;
  for (int i = 0; i < 5000; ++i) many += "w" + std::to_string(i) + "\tt\n";
  WriteFileBytes("good.tsv", many);
  WriteFileBytes("bad.tsv", "red\trojo\nblue\tazul\t99\n");
  std::vector<int32_t> counts;
  std::string error;
  EXPECT_FALSE(ImportDecks({"good.tsv", "bad.tsv"}, counts, error));
  EXPECT_EQ(error, "bad.tsv:2: hits must be a number from 0 to 13, not \"99\"");
  EXPECT_FALSE(ImportDecks({"missing.tsv"}, counts, error));
  EXPECT_EQ(error, "missing.tsv: no such file");
  Close(VocabFile);
  EXPECT_EQ(ReadFileBytes("ZORVA.DAT"), before_);
  EXPECT_FALSE(PathExists("ZORVA.JNL"));
}

// A deck import stopped after its first block: the next start takes the
// entries off again, whether or not there is a ZVNUEVO.TXT.
TEST_F(ExchangeTest, AnImportStoppedHalfWayIsUndoneAtTheNextStart) {
  for (bool newVocabulary : {false, true}) {
    SCOPED_TRACE(newVocabulary);
    if (newVocabulary) WriteFileBytes("ZVNUEVO.TXT", "a > b\r\n");
    {
      EntryAppender entries;
      VocabRecord r;
      r.Line = ShortText("x > y");
      for (int i = 0; i < 5000; ++i) entries.Add(r);
      ASSERT_TRUE(entries.Begun());
      // Neither completed nor rolled back: as a kill leaves it.
    }
    ASSERT_TRUE(PathExists("ZORVA.JNL"));
    Close(VocabFile);
    OpenVocabulary();
    Close(VocabFile);
    EXPECT_EQ(ReadFileBytes("ZORVA.DAT"), before_);
    EXPECT_FALSE(PathExists("ZORVA.JNL"));
    OpenVocabulary();
  }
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
            "a b\tc d e\t7\n"
            "x\ty>z\t13\n"
            "no separator\t\t1\n");
}

TEST_F(ExchangeTest, ExportThenImportGivesTheSameRecords) {
  Close(VocabFile);
  std::remove("ZORVA.DAT");
  OpenVocabulary();  // the twenty built-in entries
  const std::string text = Export();
  const std::vector<RecordSpec> builtIn = ReadVocabulary();
  ASSERT_EQ(builtIn.size(), 21u);
  WriteFileBytes("out.tsv", text);
  std::vector<int32_t> counts;
  std::string error;
  ASSERT_TRUE(ImportDecks({"out.tsv"}, counts, error)) << error;
  std::vector<RecordSpec> all = ReadVocabulary();
  ASSERT_EQ(all.size(), 41u);
  EXPECT_EQ(std::vector<RecordSpec>(all.begin() + 21, all.end()),
            std::vector<RecordSpec>(builtIn.begin() + 1, builtIn.end()));
}

TEST_F(ExchangeTest, StatsCountEntriesByHitsLearnedAndTheWayDone) {
  Close(VocabFile);
  std::vector<RecordSpec> recs{{"header", 0}};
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

}  // namespace

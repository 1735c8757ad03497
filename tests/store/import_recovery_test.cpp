// An import stopped between its first appended entry and the reset of
// ZVNUEVO.TXT is undone at the next start only as far as ZORVA.DAT's end is
// proved to be that import's own entries; a journal that proves nothing
// changes nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/file_names.h"
#include "store/exchange.h"
#include "store/import.h"
#include "store/vocab_file.h"
#include "support/child.h"
#include "support/faulty_os.h"
#include "support/fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string Typed = "cat > gato\r\ndog>perro\r\n  sun > sol  \r\n";
const std::vector<std::string> TypedEntries = {"cat > gato", "dog > perro", "sun > sol"};

class ImportRecoveryTest : public ZorvaTest {
 protected:
  // ZORVA.DAT with our header (which the start rewrites as it is) and
  // `entries` entries.
  static void Vocabulary(int entries, const std::string& prefix = "entry ") {
    std::vector<TestRecord> records{{HeaderText().Str(), 0}};
    for (int k = 0; k < entries; ++k) records.push_back({prefix + std::to_string(k) + " > entrada", k % 13});
    WriteVocabulary(records);
  }

  // Kills an import of ZVNUEVO.TXT at the first of its calls by which all of
  // its entries are in ZORVA.DAT while ZVNUEVO.TXT still holds the lines:
  // what the next start has to undo.
  static void InterruptImport(const std::string& folder = "") {
    const std::string dat = ReadFileBytes(folder + "ZORVA.DAT"), text = ReadFileBytes("ZVNUEVO.TXT");
    for (long n = 1; n < 500; ++n) {
      WriteFileBytes(folder + "ZORVA.DAT", dat);
      std::remove((folder + "ZORVA.JNL").c_str());
      std::remove("ZVNUEVO.TMP");
      int code = child::Run([n] {
        OpenVocabulary();
        faulty_os::Arm(faulty_os::Mode::Kill, n);
        ImportNewVocabulary();
      });
      ASSERT_TRUE(code == faulty_os::KillExit) << "the import ended before its entries were in: " << code;
      if (ReadFileBytes(folder + "ZORVA.DAT").size() == dat.size() + 257 * TypedEntries.size()) {
        ASSERT_EQ(ReadFileBytes("ZVNUEVO.TXT"), text);
        ASSERT_TRUE(PathExists(folder + "ZORVA.JNL"));
        return;
      }
    }
    FAIL() << "no call of the import left its entries in";
  }

  // The next start, and an import after it.
  static int StartAndImport() {
    return child::Run([] {
      OpenVocabulary();
      ImportNewVocabulary();
      Close(VocabFile);
    });
  }
  static int Start() {
    return child::Run([] {
      OpenVocabulary();
      Close(VocabFile);
    });
  }

  // How often each line is in ZORVA.DAT.
  static std::map<std::string, int> Lines() {
    std::map<std::string, int> seen;
    auto records = ReadVocabulary();
    for (size_t k = 1; k < records.size(); ++k) ++seen[records[k].Line];
    return seen;
  }

  // Each of `entries` entries of Vocabulary() and each typed one, once.
  static void ExpectEachOnce(int entries, const std::vector<std::string>& more = {}) {
    auto seen = Lines();
    EXPECT_EQ(seen.size(), static_cast<size_t>(entries) + TypedEntries.size() + more.size());
    for (int k = 0; k < entries; ++k) EXPECT_EQ(seen["entry " + std::to_string(k) + " > entrada"], 1) << k;
    for (const std::string& e : TypedEntries) EXPECT_EQ(seen[e], 1) << e;
    for (const std::string& e : more) EXPECT_EQ(seen[e], 1) << e;
    EXPECT_EQ(ReadFileBytes("ZORVA.DAT").size() % 257, 0u);
  }

  // The learner's own journals in the folder, by name.
  static std::vector<std::string> OwnJournals() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) {
      const std::string name = e.path().filename().string();
      struct stat st;
      if (name.rfind("ZORVA.JNL", 0) == 0 && lstat(name.c_str(), &st) == 0 && st.st_uid == geteuid()) names.push_back(name);
    }
    return names;
  }

  static std::string OldJournal(int64_t length) {
    struct stat st;
    EXPECT_EQ(stat("ZORVA.DAT", &st), 0);
    return "ZORVA-IMPORT-1 " + std::to_string(length) + " " + std::to_string(st.st_dev) + " " +
           std::to_string(st.st_ino) + " 1 1\n";
  }
};

TEST_F(ImportRecoveryTest, StoppedImportIsUndoneOnceAndImportedOnce) {
  Vocabulary(50);
  WriteFileBytes("ZVNUEVO.TXT", Typed);
  InterruptImport();
  ASSERT_EQ(StartAndImport(), 0);
  ExpectEachOnce(50);
  EXPECT_FALSE(PathExists("ZORVA.JNL"));
}

// A backup copied back over ZORVA.DAT in place (the same file, so the same
// node) after the stop: none of its entries is the import's.
TEST_F(ImportRecoveryTest, BackupCopiedBackInPlaceLosesNothing) {
  Vocabulary(500);
  WriteFileBytes("ZVNUEVO.TXT", Typed);
  InterruptImport();
  struct stat before, after;
  ASSERT_EQ(stat("ZORVA.DAT", &before), 0);
  Vocabulary(550, "saved ");
  ASSERT_EQ(stat("ZORVA.DAT", &after), 0);
  ASSERT_EQ(before.st_ino, after.st_ino);
  const std::string backup = ReadFileBytes("ZORVA.DAT");

  ASSERT_EQ(Start(), 0);
  EXPECT_TRUE(ReadFileBytes("ZORVA.DAT") == backup) << "ZORVA.DAT changed";
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), Typed);
  EXPECT_FALSE(PathExists("ZORVA.JNL"));
}

// Hand-written, damaged or planted journals, even with the right device and
// node numbers: no byte of ZORVA.DAT or ZVNUEVO.TXT changes, and the start
// goes on.
TEST_F(ImportRecoveryTest, JournalThatProvesNothingChangesNothing) {
  struct Case {
    const char* what;
    std::string (*journal)();
  };
  const Case cases[] = {
      {"length 0", [] { return OldJournal(0); }},
      {"a length inside a record", [] { return OldJournal(257 * 3 + 100); }},
      {"trailing bytes", [] { return OldJournal(257 * 4) + "more"; }},
      {"leading blanks", [] { return "  " + OldJournal(257 * 4); }},
      {"a sign", [] { return std::string("ZORVA-IMPORT-1 +0") + OldJournal(0).substr(16); }},
      {"a negative zero", [] { return std::string("ZORVA-IMPORT-1 -0") + OldJournal(0).substr(16); }},
      {"empty", [] { return std::string(); }},
      {"binary noise", [] { return std::string("\0\xff\x01ZORVA\n", 9); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vocabulary(5);
    WriteFileBytes("ZVNUEVO.TXT", Typed);
    WriteFileBytes("ZORVA.JNL", c.journal());
    const std::string dat = ReadFileBytes("ZORVA.DAT");
    ASSERT_EQ(Start(), 0);
    EXPECT_TRUE(ReadFileBytes("ZORVA.DAT") == dat) << "ZORVA.DAT changed";
    EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), Typed);
    EXPECT_FALSE(PathExists("ZORVA.JNL"));
    // Set aside for a person to look at, and kept there by the next start.
    EXPECT_EQ(ReadFileBytes("ZORVA.JNX"), c.journal());
    ASSERT_EQ(Start(), 0);
    EXPECT_EQ(ReadFileBytes("ZORVA.JNX"), c.journal());
  }
}

TEST_F(ImportRecoveryTest, JournalThatIsALinkIsNotFollowed) {
  Vocabulary(5);
  WriteFileBytes("ZVNUEVO.TXT", Typed);
  fs::create_directory("elsewhere");
  WriteFileBytes("elsewhere/j", OldJournal(257));
  ASSERT_EQ(symlink("elsewhere/j", "ZORVA.JNL"), 0);
  const std::string dat = ReadFileBytes("ZORVA.DAT"), target = ReadFileBytes("elsewhere/j");
  ASSERT_EQ(Start(), 0);
  EXPECT_TRUE(ReadFileBytes("ZORVA.DAT") == dat) << "ZORVA.DAT changed";
  EXPECT_EQ(ReadFileBytes("elsewhere/j"), target);
  // No journal of ours: left as it is.
  EXPECT_EQ(fs::read_symlink("ZORVA.JNL"), "elsewhere/j");
  EXPECT_FALSE(PathExists("ZORVA.JNX"));
}

TEST_F(ImportRecoveryTest, DirectoryNamedLikeTheJournalStopsNoImport) {
  Vocabulary(5);
  WriteFileBytes("ZVNUEVO.TXT", Typed);
  fs::create_directory("ZORVA.JNL");
  WriteFileBytes("ZORVA.JNL/inside", "kept");
  ASSERT_EQ(StartAndImport(), 0);
  ExpectEachOnce(5);
  EXPECT_EQ(ReadFileBytes("ZORVA.JNL/inside"), "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 3) << "a journal left behind";
}

// The folder of a stopped import copied with cp -a (new node numbers, as on
// a disk mounted under another device number) recovers as the original.
TEST_F(ImportRecoveryTest, CopiedFolderRecoversLikeTheOriginal) {
  fs::create_directory("original");
  ASSERT_EQ(chdir("original"), 0);
  Vocabulary(200);
  WriteFileBytes("ZVNUEVO.TXT", Typed);
  InterruptImport();
  ASSERT_EQ(chdir(".."), 0);
  ASSERT_EQ(std::system("cp -a original copy"), 0);
  for (const char* folder : {"copy", "original"}) {
    SCOPED_TRACE(folder);
    ASSERT_EQ(chdir(folder), 0);
    ASSERT_EQ(StartAndImport(), 0);
    ExpectEachOnce(200);
    ASSERT_EQ(chdir(".."), 0);
  }
}

// What a stop can leave at the end of ZORVA.DAT: entries cut short, a
// sector the disk never wrote. Whatever follows the import's first entry
// comes off, as the journal says; a first entry that is not the one the
// journal names proves the journal stale, and everything stays.
TEST_F(ImportRecoveryTest, ATornEndIsCutOnlyWhereItIsTheImportsOwn) {
  struct Case {
    const char* what;
    void (*damage)(std::string& tail);
    bool cut;
  };
  const Case cases[] = {
      {"all three entries", [](std::string&) {}, true},
      {"cut inside the second entry", [](std::string& t) { t.resize(257 + 100); }, true},
      {"cut inside the first entry", [](std::string& t) { t.resize(3); }, true},
      {"its first sector never written",
       [](std::string& t) {
         // The tail starts at 51 * 257 = 13107, so the sector from 13312 on
         // is the first whole one in it.
         for (size_t k = 13312 - 13107; k < 13824 - 13107 && k < t.size(); ++k) t[k] = '\0';
       },
       true},
      {"a changed letter of a later entry", [](std::string& t) { t[257 + 5] ^= 0x20; }, true},
      {"one byte more", [](std::string& t) { t += 'x'; }, true},
      {"a changed letter of the first entry", [](std::string& t) { t[5] ^= 0x20; }, false},
      {"a changed count of the first entry", [](std::string& t) { t[256] = 3; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    Vocabulary(50);
    const size_t length = ReadFileBytes("ZORVA.DAT").size();
    WriteFileBytes("ZVNUEVO.TXT", Typed);
    InterruptImport();
    std::string dat = ReadFileBytes("ZORVA.DAT");
    std::string tail = dat.substr(length);
    c.damage(tail);
    dat = dat.substr(0, length) + tail;
    WriteFileBytes("ZORVA.DAT", dat);
    ASSERT_EQ(Start(), 0);
    EXPECT_TRUE(ReadFileBytes("ZORVA.DAT") == (c.cut ? dat.substr(0, length) : dat)) << "size " << ReadFileBytes("ZORVA.DAT").size();
    EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), Typed);
    EXPECT_FALSE(PathExists("ZORVA.JNL"));
  }
}

// The learner edits ZVNUEVO.TXT (a line added at its end) after a power cut
// at any call of the import: the next start and import leave each line in
// ZORVA.DAT once, the old ones and the new one alike.
TEST_F(ImportRecoveryTest, ZvnuevoEditedAfterAPowerCutIsImportedOnce) {
  bool completed = false;
  for (long n = 1; n < 500 && !completed; ++n) {
    SCOPED_TRACE("power cut at call " + std::to_string(n));
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    Vocabulary(20);
    WriteFileBytes("ZVNUEVO.TXT", Typed);
    ASSERT_EQ(Start(), 0);
    const int code = child::Run([n] {
      OpenVocabulary();
      faulty_os::Arm(faulty_os::Mode::PowerCut, n);
      ImportNewVocabulary();
      faulty_os::Disarm();
    });
    completed = code == 0;
    ASSERT_TRUE(completed || code == faulty_os::PowerCutExit) << code;
    std::string now;
    if (PathExists("ZVNUEVO.TXT")) now = ReadFileBytes("ZVNUEVO.TXT");
    WriteFileBytes("ZVNUEVO.TXT", now + "new > nuevo\r\n");
    ASSERT_EQ(StartAndImport(), 0);
    ExpectEachOnce(20, {"new > nuevo"});
    EXPECT_TRUE(OwnJournals().empty());
    EXPECT_FALSE(PathExists("ZORVA.JNX"));
  }
  EXPECT_TRUE(completed);
}

// A deck import killed part way (an injected stop at the first call by
// which some of its entries are in ZORVA.DAT), then the deck's first line
// mended: the next start takes every entry of that import off again, and
// importing the deck once more gives each line once.
TEST_F(ImportRecoveryTest, ADeckChangedAfterAKillIsUndoneWhole) {
  std::string deck;
  for (int i = 0; i < 20000; ++i) deck.append("w").append(std::to_string(i)).append("\tt\n");
  Vocabulary(10);
  const std::string before = ReadFileBytes("ZORVA.DAT");
  WriteFileBytes("deck.tsv", "broken line\tt\n" + deck);
  bool stopped = false;
  for (long n = 1; n < 400 && !stopped; ++n) {
    WriteFileBytes("ZORVA.DAT", before);
    std::remove("ZORVA.JNL");
    const int code = child::Run([n] {
      OpenVocabulary();
      faulty_os::Arm(faulty_os::Mode::Kill, n);
      std::vector<DeckCounts> counts;
      std::string error;
      ImportDecks({{"deck.tsv", "deck.tsv"}}, DeckReading{}, counts, error);
    });
    ASSERT_EQ(code, faulty_os::KillExit) << "the import ended before it was stopped";
    stopped = ReadFileBytes("ZORVA.DAT").size() > before.size() + 257 * 4096;
  }
  ASSERT_TRUE(stopped);
  ASSERT_TRUE(PathExists("ZORVA.JNL"));
  WriteFileBytes("deck.tsv", "mended line\tt\n" + deck);
  ASSERT_EQ(Start(), 0);
  EXPECT_TRUE(ReadFileBytes("ZORVA.DAT") == before) << "entries of the stopped import kept";
  EXPECT_FALSE(PathExists("ZORVA.JNL"));
  EXPECT_FALSE(PathExists("ZORVA.JNX"));
  ASSERT_EQ(child::Run([] {
              OpenVocabulary();
              std::vector<DeckCounts> counts;
              std::string error;
              if (!ImportDecks({{"deck.tsv", "deck.tsv"}}, DeckReading{}, counts, error)) RunError(1, error);
              Close(VocabFile);
            }),
            0);
  auto seen = Lines();
  EXPECT_EQ(seen.size(), 10u + 20001u);
  EXPECT_EQ(seen["mended line > t"], 1);
  EXPECT_EQ(seen["w19999 > t"], 1);
}

// The journal lives beside the file ZORVA.DAT leads to, where the lock is,
// not in the folder the program was started in.
TEST_F(ImportRecoveryTest, JournalLivesBesideTheLinkedVocabulary) {
  fs::create_directory("data");
  Vocabulary(30);
  fs::rename("ZORVA.DAT", "data/ZORVA.DAT");
  ASSERT_EQ(symlink("data/ZORVA.DAT", "ZORVA.DAT"), 0);
  WriteFileBytes("ZVNUEVO.TXT", Typed);
  InterruptImport("data/");
  EXPECT_FALSE(PathExists("ZORVA.JNL"));
  ASSERT_EQ(StartAndImport(), 0);
  ExpectEachOnce(30);
  EXPECT_FALSE(PathExists("data/ZORVA.JNL"));
}

// A journal that is there but cannot be read is no missing one: any one
// call failing at the next start either stops it with a run-time error or
// changes nothing of what the start does without it; the journal is never
// set aside for it and the import is never kept half.
TEST_F(ImportRecoveryTest, AJournalThatCannotBeReadStopsTheStart) {
  Vocabulary(40);
  WriteFileBytes("ZVNUEVO.TXT", Typed);
  InterruptImport();
  const std::string dat = ReadFileBytes("ZORVA.DAT"), journal = ReadFileBytes("ZORVA.JNL");
  long calls = 0;
  ASSERT_EQ(child::Run([] { OpenVocabulary(); }, &calls), 0);
  const std::string recovered = ReadFileBytes("ZORVA.DAT");
  ASSERT_LT(recovered.size(), dat.size());
  for (int err : {EIO, EACCES}) {
    for (long n = 1; n <= calls + 1; ++n) {
      SCOPED_TRACE("errno " + std::to_string(err) + " at call " + std::to_string(n));
      WriteFileBytes("ZORVA.DAT", dat);
      WriteFileBytes("ZORVA.JNL", journal);
      std::remove("ZORVA.JNX");
      const int code = child::Run([n, err] {
        faulty_os::Arm(faulty_os::Mode::Fail, n, err);
        OpenVocabulary();
      });
      EXPECT_FALSE(PathExists("ZORVA.JNX"));
      if (code == 0) {
        EXPECT_TRUE(ReadFileBytes("ZORVA.DAT") == recovered);
        EXPECT_FALSE(PathExists("ZORVA.JNL"));
      } else {
        EXPECT_TRUE(code == 5 || code == 29 || code == 30 || code == 162 || code == child::Refused) << code;
        const std::string now = ReadFileBytes("ZORVA.DAT");
        EXPECT_TRUE(now == dat || now == recovered);
        if (now == dat) {
          EXPECT_TRUE(PathExists("ZORVA.JNL"));
        }
      }
    }
  }
}

// Another user's file in the journal's place, even a whole and fitting
// journal copied from the learner's own, is never read, trusted, renamed or
// removed, and stops nothing: the learner's own stopped import is undone
// from the journal made beside it, and a new import runs.
TEST_F(ImportRecoveryTest, AnotherUsersJournalIsLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  constexpr uid_t Other = 65534;
  Vocabulary(60);
  WriteFileBytes("ZVNUEVO.TXT", Typed);
  InterruptImport();
  const std::string planted = ReadFileBytes("ZORVA.JNL");
  // The learner's own journal takes another name beside the planted one.
  fs::rename("ZORVA.JNL", "ZORVA.JNL.mine");
  WriteFileBytes("ZORVA.JNL", planted);
  ASSERT_EQ(chown("ZORVA.JNL", Other, Other), 0);
  ASSERT_EQ(StartAndImport(), 0);
  ExpectEachOnce(60);
  EXPECT_EQ(ReadFileBytes("ZORVA.JNL"), planted);
  EXPECT_FALSE(PathExists("ZORVA.JNL.mine"));
  EXPECT_FALSE(PathExists("ZORVA.JNX"));
  // Planted alone, before an ordinary start, it cuts nothing either.
  const std::string dat = ReadFileBytes("ZORVA.DAT");
  ASSERT_EQ(Start(), 0);
  EXPECT_TRUE(ReadFileBytes("ZORVA.DAT") == dat);
  // And an import stopped with it there is still undone at the next start.
  WriteFileBytes("ZVNUEVO.TXT", "more > mas\r\n");
  bool stopped = false;
  for (long n = 1; n < 200 && !stopped; ++n) {
    WriteFileBytes("ZORVA.DAT", dat);
    for (const std::string& j : OwnJournals()) std::remove(j.c_str());
    ASSERT_EQ(child::Run([n] {
                OpenVocabulary();
                faulty_os::Arm(faulty_os::Mode::Kill, n);
                ImportNewVocabulary();
              }),
              faulty_os::KillExit);
    stopped = ReadFileBytes("ZORVA.DAT").size() > dat.size();
  }
  ASSERT_TRUE(stopped);
  ASSERT_EQ(OwnJournals().size(), 1u);
  ASSERT_EQ(StartAndImport(), 0);
  ExpectEachOnce(60, {"more > mas"});
  EXPECT_EQ(ReadFileBytes("ZORVA.JNL"), planted);
}

}  // namespace

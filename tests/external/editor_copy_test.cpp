/*
 * Checks how an editor's UTF-8 copy, named after its text file plus ".utf8", is brought back into
 * that Windows-1252 file. The tests write both files, set their times by hand, make the call, then
 * look at the bytes and at which names remain. Times and contents together decide whether the copy
 * is taken in, dropped or kept. TakeBackEditorCopy handles one named file and throws when it
 * cannot be rewritten, while TakeBackEditorCopies goes through three files and stays quiet about
 * that failure.
 */
#include "external/editor_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/files.h"
#include "support/fixture.h"

namespace {

// One text in both encodings, which must be edited together: the "never changed" row relies on the
// second being the exact conversion of the first.
const std::string Nuevo = "\r\n\r\nPalabra > Traducci\xF3n#1, Traducci\xF3n#2, Traducci\xF3n#N\r\n";
const std::string NuevoUtf8 = "\n\nPalabra > Traducción#1, Traducción#2, Traducción#N\n";

// Sets when a file (a link itself) was last written, `offset` seconds from a fixed moment.
void Stamp(const char* name, int offset) {
  // Access time, then modification time. The nanoseconds are fixed at 0, so equal offsets give
  // exactly equal times, as the "same instant" row needs.
  struct timespec times[2] = {{1700000000 + offset, 0}, {1700000000 + offset, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, name, times, AT_SYMLINK_NOFOLLOW), 0) << name;
}

// Gives 0 for a missing file. A file replaced by renaming another over it shows a new number even
// when the bytes are equal.
ino_t InodeOf(const char* name) {
  struct stat st {};
  return stat(name, &st) == 0 ? st.st_ino : 0;
}

class EditorCopyTest : public ZorvaTest {};

TEST_F(EditorCopyTest, WhichCopiesComeBackAndWhichStay) {
  struct Case {
    const char* what;
    std::optional<std::string> file;  // ZVNUEVO.TXT before; none: missing
    std::string copy;                 // ZVNUEVO.TXT.utf8
    // Negative when the file was written after the copy.
    int copyAge;                      // seconds the copy was saved after the file
    std::string fileAfter;
    bool copyStays;
  };
  // Equal times count as saved after. With age -1 the contents decide: a copy matching the file is
  // removed, a differing one stays beside the untouched file, so neither text is lost. In the odd
  // line ends row the file converts to "one\ntwo\nthree", equal to the copy, so its mixed ends
  // survive; a rewrite would make them all CR LF.
  const Case cases[] = {
      {"saved after the file", Nuevo, NuevoUtf8 + "perro > dog\n", 1, Nuevo + "perro > dog\r\n", false},
      {"saved in the same instant", Nuevo, NuevoUtf8 + "perro > dog\n", 0, Nuevo + "perro > dog\r\n", false},
      {"characters Windows-1252 lacks", Nuevo, "\xCE\xA9mega > \xC3\xA9l\n", 1, "?mega > \xE9l\r\n", false},
      {"no file any more", std::nullopt, "perro > dog", 1, "perro > dog\r\n", false},
      {"never changed", Nuevo, NuevoUtf8, 1, Nuevo, false},
      {"never changed, odd line ends in the file", std::string("one\ntwo\r\nthree"), "one\ntwo\nthree", 1,
       "one\ntwo\r\nthree", false},
      {"taken back already", Nuevo + "perro > dog\r\n", NuevoUtf8 + "perro > dog\n", -1, Nuevo + "perro > dog\r\n",
       false},
      {"older than a file written since", Nuevo + "gato > cat\r\n", NuevoUtf8 + "perro > dog\n", -1,
       Nuevo + "gato > cat\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink("ZVNUEVO.TXT");
    if (c.file) {
      WriteFileBytes("ZVNUEVO.TXT", *c.file);
      Stamp("ZVNUEVO.TXT", 0);
    }
    WriteFileBytes("ZVNUEVO.TXT.utf8", c.copy);
    // Stamped after the write, which would itself set the time to now.
    Stamp("ZVNUEVO.TXT.utf8", c.copyAge);
    ino_t before = InodeOf("ZVNUEVO.TXT");

    TakeBackEditorCopy("ZVNUEVO.TXT");

    EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), c.fileAfter);
    EXPECT_EQ(PathExists("ZVNUEVO.TXT.utf8"), c.copyStays);
    EXPECT_FALSE(PathExists("ZVNUEVO.TXT.tmp"));
    // Only a real change rewrites the file.
    if (c.file && *c.file == c.fileAfter) {
      EXPECT_EQ(InodeOf("ZVNUEVO.TXT"), before);
    }
  }
}

// The link is stamped newer and leads to different words, so only its being a link keeps them out.
TEST_F(EditorCopyTest, ALinkOrAFifoIsNoCopyToRead) {
  WriteFileBytes("ZVNUEVO.TXT", Nuevo);
  Stamp("ZVNUEVO.TXT", 0);
  WriteFileBytes("secret", "perro > dog\n");
  ASSERT_EQ(symlink("secret", "ZVNUEVO.TXT.utf8"), 0);
  Stamp("ZVNUEVO.TXT.utf8", 1);
  TakeBackEditorCopy("ZVNUEVO.TXT");
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), Nuevo);
  EXPECT_EQ(ReadFileBytes("secret"), "perro > dog\n");

  // mkfifo fails on a name that exists, so the link goes first.
  unlink("ZVNUEVO.TXT.utf8");
  ASSERT_EQ(mkfifo("ZVNUEVO.TXT.utf8", 0644), 0);
  TakeBackEditorCopies();  // returns: nothing waits on the FIFO
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), Nuevo);
}

// Another user's file in the copy's place (a shared sticky folder) is no
// copy of ours: never read into the learner's file, and left where it is.
TEST_F(EditorCopyTest, AnotherUsersCopyIsNotTakenBack) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  for (const char* name : {"ZVNUEVO.TXT", "ZVLISTA.TXT", "ZVLEAME.TXT"}) {
    SCOPED_TRACE(name);
    const std::string copy = std::string(name) + ".utf8";
    WriteFileBytes(name, Nuevo);
    Stamp(name, 0);
    WriteFileBytes(copy, "planted > plantado\n");
    Stamp(copy.c_str(), 1);
    // Changing the owner leaves the modification time alone, so the copy still counts as newer.
    ASSERT_EQ(chown(copy.c_str(), 65534, 65534), 0);
    TakeBackEditorCopy(name);
    TakeBackEditorCopies();
    EXPECT_EQ(ReadFileBytes(name), Nuevo);
    EXPECT_EQ(ReadFileBytes(copy), "planted > plantado\n");
  }
}

TEST_F(EditorCopyTest, AFileThatCannotBeRewrittenKeepsTheCopy) {
  WriteFileBytes("ZVNUEVO.TXT", Nuevo);
  const std::string words = NuevoUtf8 + "perro > dog\n";
  WriteFileBytes("ZVNUEVO.TXT.utf8", words);
  Stamp("ZVNUEVO.TXT", 0);
  Stamp("ZVNUEVO.TXT.utf8", 1);
  // Renaming over a file needs write permission on the folder, not on the file, so this mode must
  // be respected by the code itself.
  ASSERT_EQ(chmod("ZVNUEVO.TXT", 0444), 0);

  // As a run ends: quietly kept.
  TakeBackEditorCopies();
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT.utf8"), words);
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), Nuevo);
  EXPECT_FALSE(PathExists("ZVNUEVO.TXT.tmp"));

  // As an import begins: the run-time error of a file that cannot be rewritten.
  try {
    TakeBackEditorCopy("ZVNUEVO.TXT");
    // Records the failure without leaving the test, so the checks on the copy still run.
    ADD_FAILURE() << "no run-time error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Code, 5);
    EXPECT_EQ(e.Place, "rewrite ZVNUEVO.TXT");
  }
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT.utf8"), words);
  EXPECT_FALSE(PathExists("ZVNUEVO.TXT.tmp"));

  ASSERT_EQ(chmod("ZVNUEVO.TXT", 0644), 0);
  TakeBackEditorCopy("ZVNUEVO.TXT");
  EXPECT_EQ(ReadFileBytes("ZVNUEVO.TXT"), Nuevo + "perro > dog\r\n");
  EXPECT_FALSE(PathExists("ZVNUEVO.TXT.utf8"));
}

// No stamps are needed: each copy is written after its file, and an equal or later time both count
// as saved.
TEST_F(EditorCopyTest, EveryTextFileAnEditorIsGivenAtTheEndOfARun) {
  for (const char* name : {"ZVNUEVO.TXT", "ZVLISTA.TXT", "ZVLEAME.TXT"}) {
    WriteFileBytes(name, "a\r\n");
    WriteFileBytes(std::string(name) + ".utf8", "a\nb\n");
  }
  TakeBackEditorCopies();
  for (const char* name : {"ZVNUEVO.TXT", "ZVLISTA.TXT", "ZVLEAME.TXT"}) {
    EXPECT_EQ(ReadFileBytes(name), "a\r\nb\r\n") << name;
    EXPECT_FALSE(PathExists(std::string(name) + ".utf8")) << name;
  }
}

}  // namespace

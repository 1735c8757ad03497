/*
 * Checks the text of today's date, the creation of ZVCOPIA.TXT with a dated header, and the
 * entries appended to it. Dates are set through scripted::SetToday, so the file can be compared
 * byte for byte. Appending relies on the file having been made first and does not make it.
 */
#include "text/learned_copy.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/scripted/scripted.h"
#include "support/fixture.h"

namespace {

class FormatTodayTest : public ZorvaTest {};

// The fourth number given to SetToday is the day of the week, with Sunday as 0; the expected names
// follow from it.
TEST_F(FormatTodayTest, KnownDates) {
  scripted::SetToday({2004, 1, 5, 1});
  EXPECT_EQ(FormatToday().Str(), "Lun  Ene 05, 2004");
  scripted::SetToday({2005, 12, 31, 6});
  EXPECT_EQ(FormatToday().Str(), "Sab  Dic 31, 2005");
  scripted::SetToday({2099, 10, 10, 6});
  EXPECT_EQ(FormatToday().Str(), "Sab  Oct 10, 2099");
  scripted::SetToday({1980, 2, 9, 6});
  EXPECT_EQ(FormatToday().Str(), "Sab  Feb 09, 1980");
}

TEST_F(FormatTodayTest, EveryDayOfWeek) {
  const char* names[] = {"Dom", "Lun", "Mar", "Mie", "Jue", "Vie", "Sab"};
  // 4 to 10 January 2004, Sunday to Saturday.
  for (int dow = 0; dow < 7; ++dow) {
    scripted::SetToday({2004, 1, 4 + dow, dow});
    // Two digits and the closing NUL fill the three bytes exactly.
    char day[3];
    std::snprintf(day, sizeof day, "%02d", 4 + dow);
    std::string text = FormatToday().Str();
    EXPECT_EQ(text, std::string(names[dow]) + "  Ene " + day + ", 2004");
    // 3 for the day name, 2 blanks, 3 for the month, a blank, 2 digits, a comma, a blank and 4
    // digits make 17.
    EXPECT_EQ(text.size(), 17u);
  }
}

TEST_F(FormatTodayTest, EveryMonth) {
  const char* names[] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};
  // The first of each month of 2004 and its day of week.
  const int dows[] = {4, 0, 1, 4, 6, 2, 4, 0, 3, 5, 1, 3};
  const char* dayNames[] = {"Dom", "Lun", "Mar", "Mie", "Jue", "Vie", "Sab"};
  for (int m = 1; m <= 12; ++m) {
    // Months count from 1 and the arrays from 0: m = 2 takes dows[1], which is 0, and expects "Dom
    // Feb 01, 2004".
    scripted::SetToday({2004, m, 1, dows[m - 1]});
    EXPECT_EQ(FormatToday().Str(), std::string(dayNames[dows[m - 1]]) + "  " + names[m - 1] + " 01, 2004");
  }
}

class LearnedCopyFileTest : public ZorvaTest {};

// The closing blank lines are part of the header, so the first appended entry starts on a line of
// its own.
const char* const Header05Jan2004 =
    "\r\n"
    "==================================\r\n"
    "            Zorva 1.03\r\n"
    "COPIA DEL VOCABULARIO YA APRENDIDO\r\n"
    "    Desde : Lun  Ene 05, 2004\r\n"
    "==================================\r\n"
    "\r\n"
    "\r\n";

TEST_F(LearnedCopyFileTest, CreatesTheHeader) {
  scripted::SetToday({2004, 1, 5, 1});
  EnsureLearnedCopyFile();
  EXPECT_EQ(ReadFileBytes("ZVCOPIA.TXT"), Header05Jan2004);
}

TEST_F(LearnedCopyFileTest, HeaderCarriesTheDayOfCreation) {
  scripted::SetToday({2005, 12, 31, 6});
  EnsureLearnedCopyFile();
  std::string bytes = ReadFileBytes("ZVCOPIA.TXT");
  EXPECT_NE(bytes.find("\r\n    Desde : Sab  Dic 31, 2005\r\n"), std::string::npos);
  // A later start leaves the date of creation alone.
  scripted::SetToday({2006, 1, 2, 1});
  EnsureLearnedCopyFile();
  EXPECT_EQ(ReadFileBytes("ZVCOPIA.TXT"), bytes);
}

TEST_F(LearnedCopyFileTest, AnyExistingFileIsLeftUntouched) {
  // The last content needs its length of 3 given, or the string would end at its leading NUL.
  for (const std::string& content : {std::string(), std::string("mis notas\r\n"), std::string("\x00\xFF\x1A", 3)}) {
    WriteFileBytes("ZVCOPIA.TXT", content);
    EnsureLearnedCopyFile();
    EXPECT_EQ(ReadFileBytes("ZVCOPIA.TXT"), content);
  }
  // The file still holds the last content of the loop. An error raised over a file that cannot be
  // written would fail the test here.
  MakeReadOnly("ZVCOPIA.TXT");
  EnsureLearnedCopyFile();
  EXPECT_EQ(ReadFileBytes("ZVCOPIA.TXT"), std::string("\x00\xFF\x1A", 3));
}

TEST_F(LearnedCopyFileTest, DirectoryOfThatNameEndsTheProgram) {
  ASSERT_TRUE(std::filesystem::create_directory("ZVCOPIA.TXT"));
  try {
    EnsureLearnedCopyFile();
    FAIL() << "a directory must not count as the file";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Code, dos_error::AccessDenied);
  }
  EXPECT_FALSE(PathExists("ZVCOPIA.TMP")) << "nothing left behind";
}

TEST_F(LearnedCopyFileTest, StaleTemporaryFileIsReplacedNotFollowed) {
  WriteFileBytes("victim", "keep");
  // Writing through the link would change "victim", which is why its content is checked as well as
  // the new file.
  std::filesystem::create_symlink("victim", "ZVCOPIA.TMP");
  EnsureLearnedCopyFile();
  EXPECT_EQ(ReadFileBytes("victim"), "keep");
  EXPECT_EQ(ReadFileBytes("ZVCOPIA.TXT"), Header05Jan2004);
  EXPECT_FALSE(PathExists("ZVCOPIA.TMP"));
}

TEST_F(LearnedCopyFileTest, AppendAddsOneConvertedLine) {
  // No date is set here, so the expected header relies on the test starting at 5 January 2004.
  EnsureLearnedCopyFile();
  // The entry goes in as code page 850 and comes out as Windows-1252: ñ enters as A4 and is stored
  // as F1.
  AppendLearnedEntry(Cp850("Brown > Marrón; Castaño; Café"));
  AppendLearnedEntry(ShortText("Red > Rojo"));
  EXPECT_EQ(ReadFileBytes("ZVCOPIA.TXT"),
            std::string(Header05Jan2004) + "Brown > Marr\xF3n; Casta\xF1o; Caf\xE9\r\nRed > Rojo\r\n");
}

TEST_F(LearnedCopyFileTest, AppendNeedsTheFile) {
  try {
    AppendLearnedEntry(ShortText("Red > Rojo"));
    FAIL() << "appending to a missing file must end the program";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Code, dos_error::FileNotFound);
  }
  // A file made by the append would lack the header, and later starts would leave it that way.
  EXPECT_FALSE(PathExists("ZVCOPIA.TXT"));
}

}  // namespace

/*
 * Checks the first run, in which EnsureReadme writes ZVLEAME.TXT, draws a welcome window, waits
 * for a key or a button release and then opens Notepad on the file. When the file already exists,
 * none of this happens. One table of lines gives both the expected bytes of the file and most of
 * the expected window, so a changed line has to be changed there. Input must be queued before
 * EnsureReadme is called, because a wait with nothing left in the script throws.
 */
#include "text/readme.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "console/settings.h"
#include "external/fake_programs.h"
#include "platform/files.h"
#include "platform/mouse.h"
#include "platform/scripted/scripted.h"
#include "text/short_text.h"

namespace {

struct ReadmeRow {
  const char* text;  // UTF-8
  size_t length;     // in characters; 0 where it depends on a setting
};

// The readme as the learner is to read it, lines 1 to 58.
const ReadmeRow Readme[58] = {
    {" ", 1},
    {"                            Zorva 1.03", 38},
    {" ", 1},
    {" ", 1},
    {"  Zorva  es  un  programa  completamente  gratis  que  le  permite", 66},
    {"  estudiar  vocabularios  extranjeros  por  medio  de  preguntas y", 66},
    {"  respuestas,  reordenando las palabras o líneas a memorizar según", 66},
    {"  el número de veces que usted las haya acertado.", 49},
    {" ", 1},
    {"  Además :", 10},
    {"  * Funciones implementadas a través del Bloc de Notas de Windows.", 66},
    {"  * Dictado del vocabulario alternando idiomas.", 47},
    {"  * 20 palabras inglés/español incluidas.", 41},
    {"  * Impresión instantánea del vocabulario a un archivo texto.", 61},
    {"  * Borrado automático de las palabras ya aprendidas.", 53},
    {"  * Portátil. Puede ejecutarlo desde un disquete.", 49},
    {"  * Fácil de manejar.", 21},
    {" ", 1},
    {" ", 1},
    {"  ATENCION", 10},
    {"  Los siguientes archivos creados por Zorva pueden ser vistos bajo", 66},
    {"  cualquier editor de texto en caso de que el Bloc de Notas no se", 65},
    {"  encuentre  instalado  o  no  responda  al  llamado del programa.", 66},
    {" ", 1},
    {"  ZVNUEVO.TXT : Guarda un nuevo vocabulario.", 44},
    {"  ZVLISTA.TXT : Listado del vocabulario por aprender.", 53},
    {"  ZVCOPIA.TXT : Listado del vocabulario ya aprendido.", 53},
    {" ", 1},
    {" ", 1},
    {"  Para ingresar un nuevo vocabulario tenga en cuenta el siguiente", 65},
    {"  formato :", 11},
    {" ", 1},
    {"  Palabra > Traducción#1, Traducción#2, Traducción#N", 52},
    {" ", 1},
    {"  --- EJEMPLO ---", 17},
    {"  friendship > amistad", 22},
    {"  naughty > desobediente, malcriado, travieso", 45},
    {"  submit > someter, someterse", 29},
    {"  give up > rendirse, abandonar", 31},
    {"  drift apart > separarse, alejarse", 35},
    {" ", 1},
    {" ", 1},
    {"  Cada palabra y su respectiva traducción deberá ocupar una sola", 64},
    {"  linea de texto y no exceder el límite de 255 caracteres.", 58},
    {" ", 1},
    {"  Puede utilizar los signos \",\", \".\", \";\" para separar sustantivos,", 67},
    {"  verbos, adjetivos, etc.", 25},
    {" ", 1},
    {"  Las nuevas palabras pueden ser ubicadas por arriba o por debajo", 65},
    {"  de la linea de formato.", 25},
    {" ", 1},
    {"  ________________________________________________________________", 66},
    {" ", 1},
    {nullptr, 0},
    {nullptr, 0},
    {" ", 1},
    {" ", 1},
    {"  Eso es todo, gracias.", 23},
};

// Lines are numbered from 1. The two lines with a null text must be answered before the table is
// reached, since a std::string cannot be built from a null pointer.
std::string ReadmeText(int number) {
  if (number == 54) return "  Si tienes alguna pregunta puedes escribirme a " + std::string(settings::ContactAddress);
  if (number == 55) return "  o visitar la página " + std::string(settings::WebAddress);
  return Readme[number - 1].text;
}

// UTF-8 of Latin-1 characters to their single bytes, as Windows-1252 has them.
std::string Latin1(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c == 0xC2 || c == 0xC3) {
      // The low two bits of the lead byte go above the six of the next: ó is C3 B3, giving C0 | 33
      // = F3. The ++i steps over the second byte, so a lead byte must not be the last one.
      out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string ExpectedFile() {
  std::string bytes;
  // The last line gets its CR LF too.
  for (int n = 1; n <= 58; ++n) bytes += Latin1(ReadmeText(n)) + "\r\n";
  return bytes;
}

class ReadmeTest : public FakeProgramsTest {
 protected:
  // Each test finds a NOTEPAD.EXE in place whose starts Calls() reports, and a mouse already
  // started, so that button events can end the wait.
  void SetUp() override {
    FakeProgramsTest::SetUp();
    Tool("bin/NOTEPAD.EXE");
    mouse::Start();
  }
};

TEST(ReadmeTable, TypedLinesHaveTheirLengths) {
  for (int n = 1; n <= 58; ++n) {
    if (Readme[n - 1].length == 0) continue;
    // Measured after Latin1, where one byte is one character. This catches a blank lost or added
    // while the table is edited, which the file comparison cannot, as it uses the same table.
    EXPECT_EQ(Latin1(ReadmeText(n)).size(), Readme[n - 1].length) << "line " << n;
  }
}

TEST_F(ReadmeTest, FirstRunWritesTheReadmeShowsTheWelcomeAndWaits) {
  // A press and a move do not end the wait; the script then runs dry.
  scripted::Mouse(mouse::ButtonPressed, 10, 10);
  scripted::Mouse(mouse::PointerMoved, 11, 10);
  // Taken before the call and compared afterwards: the count must not grow, so nothing may be
  // drawn while the pointer is visible.
  uint64_t unhidden = scripted::WritesWhilePointerShown();
  // The exception is what brings control back from the wait. Everything checked below is therefore
  // the state while the welcome is still on the screen.
  EXPECT_THROW(EnsureReadme(), scripted::ScriptExhausted);

  // The file is complete before the wait.
  EXPECT_EQ(ReadFileBytes("ZVLEAME.TXT"), ExpectedFile());
  EXPECT_EQ(ReadFileBytes("ZVLEAME.TXT").substr(0, 3), " \r\n");
  EXPECT_FALSE(PathExists("ZVLEAME.TMP"));
  // Notepad must not be started before the wait has ended.
  EXPECT_EQ(Calls(), "");
  EXPECT_EQ(scripted::WritesWhilePointerShown(), unhidden);

  // The welcome window, 74 columns by 23 rows: text and colour of each cell.
  std::vector<std::string> text(23, std::string(74, ' '));
  // A dot marks a cell whose foreground is not compared, since a blank shows none.
  std::vector<std::string> colour(23, std::string(74, '.'));
  // Rows and columns count from 1 inside the window. The text is converted first because one byte
  // of code page 850 fills one cell, while UTF-8 would shift what follows an accent. Blanks
  // overwrite earlier text but leave the colour alone.
  auto put = [&](size_t row, size_t col, const std::string& utf8, char c) {
    std::string cp = Cp850(utf8).Str();
    text[row - 1].replace(col - 1, cp.size(), cp);
    for (size_t k = 0; k < cp.size(); ++k)
      if (cp[k] != ' ') colour[row - 1][col - 1 + k] = c;
  };
  put(3, 4, Readme[1].text, 'L');  // light cyan
  const size_t shown[] = {4, 5, 6, 7, 8, 9, 18};
  for (size_t k = 0; k < 7; ++k) put(4 + k, 4, Readme[shown[k] - 1].text, 'W');
  put(11, 4, "  ATENCION", 'C');
  for (size_t n = 21; n <= 27; ++n) put(n - 9, 4, Readme[n - 1].text, 'W');
  put(22, 4, "Si deseas más información te recomiendo leer el archivo", 'W');
  put(22, 61, "ZVLEAME.TXT", 'G');

  // An unexpected colour becomes '?', which put never uses, so it always shows as a difference.
  auto fgCode = [](uint8_t fg) {
    switch (fg) {
      case 11: return 'L';
      case 15: return 'W';
      case 3: return 'C';
      case 10: return 'G';
      default: return '?';
    }
  };
  for (int row = 1; row <= 23; ++row) {
    const std::string& want = text[static_cast<size_t>(row - 1)];
    // Window row 1 is screen row 2 and window column 1 is screen column 4, hence the + 1 here and
    // the + 3 below; the 74 columns end at 77.
    EXPECT_EQ(scripted::RowText(row + 1, 4, 77), want) << "window row " << row;
    std::string got(74, '.');
    for (int col = 1; col <= 74; ++col) {
      const auto k = static_cast<size_t>(col - 1);
      if (want[k] != ' ') got[k] = fgCode(scripted::Fg(col + 3, row + 1));
      EXPECT_EQ(scripted::Bg(col + 3, row + 1), 1) << "column " << col << " window row " << row;
    }
    // Compared as a whole row, so that a failure shows where in the line the colours part.
    EXPECT_EQ(got, colour[static_cast<size_t>(row - 1)]) << "colours of window row " << row;
  }
  // Line 19 lands on the first blank of "  ATENCION": written white over it.
  EXPECT_EQ(scripted::Fg(7, 12), 15);
  EXPECT_EQ(scripted::Fg(8, 12), 3);
  // The cyan frame around the window.
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(scripted::Bg(col, 1), 3);
    EXPECT_EQ(scripted::Bg(col, 25), 3);
  }
  // Rows 1 and 25 were checked above; what remains of the frame is three columns on either side of
  // the window, 4 to 77.
  for (int row = 2; row <= 24; ++row)
    for (int col : {1, 2, 3, 78, 79, 80}) EXPECT_EQ(scripted::Bg(col, row), 3) << col << "," << row;
  EXPECT_EQ(scripted::RowText(1), std::string(80, ' '));
}

TEST_F(ReadmeTest, KeyOrButtonReleaseEndsTheWaitAndOpensNotepad) {
  struct Case {
    const char* what;
    // The input is kept as a function, because it may only be queued once the loop has reset the
    // script for its case.
    void (*queue)();
  };
  const Case cases[] = {
      {"a key", [] { scripted::Keys("x"); }},
      {"a function key, both codes", [] { scripted::Extended(59); }},
      {"a release after a press and a move",
       [] {
         scripted::Mouse(mouse::ButtonPressed, 5, 5);
         scripted::Mouse(mouse::PointerMoved, 6, 5);
         scripted::Mouse(mouse::ButtonReleased, 6, 5);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the second case would find the file of the first and show no welcome at all.
    std::remove("ZVLEAME.TXT");
    // Empties the record of started programs, or the line of the case before would be counted
    // again.
    WriteFileBytes("calls.txt", "");
    scripted::Reset();
    mouse::Start();
    c.queue();
    EnsureReadme();
    EXPECT_EQ(Calls(), "NOTEPAD.EXE [ZVLEAME.TXT]\n");
    // A function key arrives as two codes. Both must be taken, or the second would be left over as
    // a key press for whatever reads next.
    EXPECT_EQ(scripted::KeysWaiting(), 0u);
    EXPECT_EQ(scripted::ArrivalsLeft(), 0u);
    EXPECT_EQ(ReadFileBytes("ZVLEAME.TXT"), ExpectedFile());
  }
}

TEST_F(ReadmeTest, AnyFileOfThatNameMeansTheWelcomeWasShown) {
  WriteFileBytes("ZVLEAME.TXT", "");
  scripted::Keys("x");
  EnsureReadme();
  EXPECT_EQ(ReadFileBytes("ZVLEAME.TXT"), "");
  EXPECT_EQ(Calls(), "");
  // The queued key is still there, which proves that nothing waited for input. An empty file is
  // enough to count as shown.
  EXPECT_EQ(scripted::ArrivalsLeft(), 1u);
  EXPECT_EQ(scripted::RowText(2), std::string(80, ' '));
}

TEST_F(ReadmeTest, DirectoryOfThatNameIsARunTimeErrorBeforeAnythingIsShown) {
  ASSERT_TRUE(std::filesystem::create_directory("ZVLEAME.TXT"));
  try {
    EnsureReadme();
    ADD_FAILURE() << "no run-time error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.Code, 5);
  }
  // A drawn frame would have made this corner 3, so 0 shows that the error came before any
  // drawing.
  EXPECT_EQ(scripted::Bg(1, 1), 0);
  EXPECT_EQ(Calls(), "");
  EXPECT_FALSE(PathExists("ZVLEAME.TMP"));
}

}  // namespace

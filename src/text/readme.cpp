/*
 * Builds the readme's 58 lines in code page 850 and, when the file does not exist yet, writes them
 * out in Windows-1252 and hands the same lines to the front end's welcome. Fixed lines come from a
 * table; three that depend on the program title and the settings are put together on demand. Lines
 * go by 1-based numbers throughout, so the table's order, the special cases and the choice of
 * lines for the welcome must change together.
 */
#include "text/readme.h"

#include <array>
#include <string>
#include <utility>

#include "console/front.h"
#include "console/settings.h"
#include "platform/file_names.h"
#include "frame/version.h"
#include "platform/files.h"
#include "text/codepage.h"

namespace {

// As the array's bound, this stops the build when there are too many lines; with too few, the
// slots left over would be null without a warning.
constexpr int ReadmeLineCount = 58;

// The readme, lines 1 to 58, in UTF-8 here and code page 850 in use.
const char* const ReadmeSource[ReadmeLineCount] = {
    " ",
    nullptr,  // 2: the title
    " ",
    " ",
    "  Zorva  es  un  programa  completamente  gratis  que  le  permite",
    "  estudiar  vocabularios  extranjeros  por  medio  de  preguntas y",
    "  respuestas,  reordenando las palabras o líneas a memorizar según",
    "  el número de veces que usted las haya acertado.",
    " ",
    "  Además :",
    "  * Funciones implementadas a través del Bloc de Notas de Windows.",
    "  * Dictado del vocabulario alternando idiomas.",
    "  * 20 palabras inglés/español incluidas.",
    "  * Impresión instantánea del vocabulario a un archivo texto.",
    "  * Borrado automático de las palabras ya aprendidas.",
    "  * Portátil. Puede ejecutarlo desde un disquete.",
    "  * Fácil de manejar.",
    " ",
    " ",
    "  ATENCION",
    "  Los siguientes archivos creados por Zorva pueden ser vistos bajo",
    "  cualquier editor de texto en caso de que el Bloc de Notas no se",
    "  encuentre  instalado  o  no  responda  al  llamado del programa.",
    " ",
    "  ZVNUEVO.TXT : Guarda un nuevo vocabulario.",
    "  ZVLISTA.TXT : Listado del vocabulario por aprender.",
    "  ZVCOPIA.TXT : Listado del vocabulario ya aprendido.",
    " ",
    " ",
    "  Para ingresar un nuevo vocabulario tenga en cuenta el siguiente",
    "  formato :",
    " ",
    "  Palabra > Traducción#1, Traducción#2, Traducción#N",
    " ",
    "  --- EJEMPLO ---",
    "  friendship > amistad",
    "  naughty > desobediente, malcriado, travieso",
    "  submit > someter, someterse",
    "  give up > rendirse, abandonar",
    "  drift apart > separarse, alejarse",
    " ",
    " ",
    "  Cada palabra y su respectiva traducción deberá ocupar una sola",
    "  linea de texto y no exceder el límite de 255 caracteres.",
    " ",
    "  Puede utilizar los signos \",\", \".\", \";\" para separar sustantivos,",
    "  verbos, adjetivos, etc.",
    " ",
    "  Las nuevas palabras pueden ser ubicadas por arriba o por debajo",
    "  de la linea de formato.",
    " ",
    "  ________________________________________________________________",
    " ",
    nullptr,  // 54: the contact address
    nullptr,  // 55: the short web address
    " ",
    " ",
    "  Eso es todo, gracias.",
};

ShortText ReadmeLine(int number) {
  if (number == 2) return Cp850(std::string(28, ' ') + std::string(ProgramTitle));
  if (number == 54) return Cp850(std::string("  Si tienes alguna pregunta puedes escribirme a ") +
                                 std::string(settings::ContactAddress));
  if (number == 55) return Cp850(std::string("  o visitar la página ") + std::string(settings::WebAddress));
  return Cp850(ReadmeSource[number - 1]);
}

}  // namespace

bool ShownOnWelcome(int number) {
  return (number >= 4 && number <= 9) || number == 18 || number == 19 || (number >= 21 && number <= 27);
}

ShortText WelcomeHint() { return Cp850("Si deseas más información te recomiendo leer el archivo"); }

void EnsureReadme() {
  // The file looked at is the one written: one resolution for both.
  HeldFolder in;
  std::string leaf;
  // Existence is the whole test: a readme the user has edited stays as it is, and the welcome is
  // not shown again. When the folder cannot be held, `&&` skips the lookup and the code goes on to
  // the write.
  if (HoldFolderOf(file_names::Readme, in, leaf) == 0 && FileExistsIn(in, leaf)) return;
  std::array<ShortText, ReadmeLineCount> lines;
  for (int n = 1; n <= ReadmeLineCount; ++n) lines[static_cast<size_t>(n - 1)] = ReadmeLine(n);
  // Written beside and renamed into place (see Replacement); a directory of
  // that name is refused before anything is shown.
  {
    // `in` is moved from here, so nothing below may use it.
    Replacement readme(std::move(in), leaf, file_names::Readme, file_names::ReadmeTemp);
    for (const ShortText& line : lines) readme.WriteLine(OemToAnsi(line).View());
    readme.Commit();
  }
  // Comes after the block, so the file is committed and `readme` destroyed before the welcome
  // starts. The front end gets all 58 lines, still in code page 850.
  CurrentFront().Welcome(lines);
}

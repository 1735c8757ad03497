#include "store/import.h"

#include "platform/files.h"
#include "store/vocab_file.h"
#include "text/codepage.h"
#include "text/normalize.h"

namespace {

constexpr const char* NewVocabName = "ZVNUEVO.TXT";
constexpr const char* NewVocabTemp = "ZVNUEVO.TMP";

// Held and written in Windows-1252, compared before any conversion.
constexpr std::string_view TemplateLine = "Palabra > Traducci\xF3n#1, Traducci\xF3n#2, Traducci\xF3n#N";
static_assert(TemplateLine.size() == 50);

VocabRecord EntryFrom(const ShortText& line, size_t separator) {
  ShortText joined = TrimSpaces(line.Sub(0, separator));
  joined.Append(std::string_view(" > "));
  joined.Append(TrimSpaces(line.Sub(separator + 1)));
  VocabRecord rec;
  // A fresh text, so that the bytes past the end are zero on disk.
  rec.Line = ShortText(AnsiToOem(joined).View());
  rec.Hits = 0;
  return rec;
}

}  // namespace

// ZVNUEVO.TXT cannot be rewritten in place without risk of importing its
// lines twice, so the template goes to a temporary file first (proving the
// directory writable), then the entries are appended, then the template is
// renamed over the file. A file that cannot be replaced stops the program
// before ZORVA.DAT is touched.
void ImportNewVocabulary() {
  TextFile reset;
  CreateReplacement(reset, NewVocabName, NewVocabTemp);
  WriteLine(reset, "");
  WriteLine(reset, "");
  WriteLine(reset, TemplateLine);

  TextFile in;
  bool opened = TryOpenRead(in, NewVocabName) == 0;
  if (opened) {
    Seek(VocabFile, FileSize(VocabFile));
    while (!AtEnd(in)) {
      ShortText line = ReadLine(in);
      if (line.View() == TemplateLine) continue;
      size_t separator = line.Find(">");
      if (separator == std::string_view::npos) continue;
      VocabRecord rec = EntryFrom(line, separator);
      Write(VocabFile, &rec);
    }
    Close(in);
    // The entries are on the disk before the lines that made them are gone.
    Flush(VocabFile);
  }
  CommitTemp(reset, NewVocabName);
}

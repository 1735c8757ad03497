#include "store/import.h"

#include <string>
#include <vector>

#include "external/editor_copy.h"
#include "frame/file_names.h"
#include "platform/files.h"
#include "store/vocab_file.h"
#include "text/new_vocab_text.h"
#include "text/normalize.h"

namespace {

constexpr const char* NewVocabName = file_names::NewVocabulary;
constexpr const char* NewVocabTemp = file_names::NewVocabularyTemp;

// `line` is in code page 850 already; the sides are split where the line as
// read had its first ">".
VocabRecord EntryFrom(const NewVocabLine& line) {
  ShortText joined = TrimSpaces(line.Text.Sub(0, line.Separator));
  joined.Append(std::string_view(" > "));
  joined.Append(TrimSpaces(line.Text.Sub(line.Separator + 1)));
  VocabRecord rec;
  // A fresh text, so that the bytes past the end are zero on disk.
  rec.Line = ShortText(joined.View());
  rec.Hits = 0;
  return rec;
}

// --- Encoding --------------------------------------------------------------
// Whether the file is read as UTF-8 or as Windows-1252 shows only once all
// of it has been seen, so its lines are read first, as they stand.
struct RawLines {
  std::vector<std::string> Lines;  // the template line left out
  bool Utf8 = false;
};

RawLines ReadRawLines(TextFile& in) {
  RawLines raw;
  NewVocabScan scan;
  while (!AtEnd(in)) {
    std::string line = ReadLineBytes(in, std::string::npos);
    ScanNewVocabLine(scan, line);
    if (IsTemplateLine(line)) continue;
    if (line.size() > NewVocabLineBytes) line.resize(NewVocabLineBytes);
    raw.Lines.push_back(std::move(line));
  }
  raw.Utf8 = ReadAsUtf8(scan);
  return raw;
}

}  // namespace

// ZVNUEVO.TXT cannot be rewritten in place without risk of importing its
// lines twice, so the template goes to a temporary file first (proving the
// directory writable), then the entries are appended, then the template is
// renamed over the file. A file that cannot be replaced stops the program
// before ZORVA.DAT is touched.
void ImportNewVocabulary() {
  // Words a stand-in editor saved after its command had returned come in too.
  TakeBackEditorCopy(NewVocabName);

  TextFile reset;
  CreateReplacement(reset, NewVocabName, NewVocabTemp);
  WriteLine(reset, "");
  WriteLine(reset, "");
  WriteLine(reset, NewVocabTemplateLine);

  TextFile in;
  bool opened = TryOpenRead(in, NewVocabName) == 0;
  if (opened) {
    Seek(VocabFile, FileSize(VocabFile));
    RawLines raw = ReadRawLines(in);
    for (const std::string& text : raw.Lines) {
      NewVocabLine line = ConvertNewVocabLine(text, raw.Utf8);
      if (line.Separator == std::string_view::npos) continue;
      VocabRecord rec = EntryFrom(line);
      Write(VocabFile, &rec);
    }
    Close(in);
    // The entries are on the disk before the lines that made them are gone.
    Flush(VocabFile);
  }
  CommitTemp(reset, NewVocabName);
}

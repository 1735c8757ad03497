#include "external/editor_copy.h"

#include <string>
#include <string_view>
#include <utility>

#include "external/utf8_bridge.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/programs.h"

namespace {

std::string CopyNameOf(std::string_view file) { return std::string(file) + file_names::EditorCopySuffix; }

// Writes the text into the file in Windows-1252, replacing it whole: kill or
// power cut leave the old file or the new one. When `quiet`, a failure comes
// back as false instead of ending the program. `in` and `leaf`, where the
// folder is held, are where the caller found the file.
bool WriteBack(const std::string& file, const std::string& bytes, bool quiet, HeldFolder&& in = {},
               std::string_view leaf = {}) {
  try {
    const char* temp = file_names::TemporaryFor(file);
    // Only the program's text files have editor copies.
    if (temp == nullptr) RunError(dos_error::AccessDenied, "rewrite " + file);
    Replacement f(std::move(in), leaf, file, temp);
    f.Write(bytes);
    f.Commit();
  } catch (const RuntimeError&) {
    if (!quiet) throw;
    return false;
  }
  return true;
}

void TakeBack(std::string_view name, bool quiet) {
  std::string file(name), copyName = CopyNameOf(name);
  std::string saved;
  int64_t savedAt = 0;
  // A link or anything but a regular file is no copy of ours to read.
  if (!ReadRegularFile(copyName, saved, savedAt)) return;
  std::string back = Utf8ToWindows1252(saved), current;
  // The file compared, dated and written back is one file: one resolution.
  HeldFolder in;
  std::string leaf;
  const bool held = HoldFolderOf(file, in, leaf) == 0;
  // Never changed (the file's own text, its line ends as they are), or taken
  // back already: nothing to bring in.
  bool same =
      held && ReadWholeFileIn(in, leaf, current) && (Windows1252ToUtf8(current) == saved || current == back);
  if (!same) {
    int64_t fileAt = held ? ModifiedTimeIn(in, leaf) : -1;
    if (fileAt >= 0 && savedAt < fileAt) return;
    if (!WriteBack(file, back, quiet, std::move(in), leaf)) return;
  }
  // A copy that stays holds what the file now holds too: the next look at
  // it finds nothing new and tries the removal again.
  static_cast<void>(RemoveFile(copyName));
}

}  // namespace

std::optional<EditorCopy> PrepareEditorCopy(std::string_view name) {
  TakeBack(name, true);
  EditorCopy copy{std::string(name), CopyNameOf(name), {}, {}};
  HeldFolder in;
  std::string leaf;
  const bool held = HoldFolderOf(copy.File, in, leaf) == 0;
  if (!held || !ReadWholeFileIn(in, leaf, copy.Original)) {
    // A file that is there but cannot be read, or a directory: leave it be.
    if ((held && FileExistsIn(in, leaf)) || CheckReplaceable(copy.File) != 0) return std::nullopt;
    copy.Original.clear();
  }
  // A copy still here holds words the file could not take; it is handed out
  // as it stands, unless the file has been written since (a new study list).
  int64_t at = 0;
  int64_t fileAt = held ? ModifiedTimeIn(in, leaf) : -1;
  if (ReadRegularFile(copy.Name, copy.Shown, at) && !(fileAt >= 0 && at < fileAt)) return copy;
  copy.Shown = Windows1252ToUtf8(copy.Original);
  if (WriteNewFile(copy.Name, copy.Shown) != 0) return std::nullopt;
  return copy;
}

void FinishEditorCopy(const EditorCopy& copy) {
  std::string saved;
  int64_t at = 0;
  if (!ReadRegularFile(copy.Name, saved, at)) return;
  // Not saved: an editor that returned at once may still save it.
  if (saved == copy.Shown) return;
  std::string back = Utf8ToWindows1252(saved);
  // Until the text is safely back, the copy holds the learner's work.
  if (back != copy.Original && !WriteBack(copy.File, back, true)) return;
  // A copy that stays is taken back once more at the next import, to the same text.
  static_cast<void>(RemoveFile(copy.Name));
}

namespace {

// Where no editor is given a copy, there is none to take back: one left by a
// run on another system stays for that system.
bool CopiesAreMade() { return programs::StandInPrograms().EditorsNeedUtf8Copy; }

}  // namespace

void TakeBackEditorCopy(std::string_view name) {
  if (CopiesAreMade()) TakeBack(name, false);
}

void TakeBackEditorCopies() {
  if (!CopiesAreMade()) return;
  for (const char* name : {file_names::NewVocabulary, file_names::StudyList, file_names::Readme}) TakeBack(name, true);
}

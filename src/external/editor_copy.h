// The copy of a text file that a stand-in editor works on: UTF-8 with LF
// line ends, beside the file, its name with file_names::EditorCopySuffix.
// What the learner saves there comes back into the file in Windows-1252 with
// CR LF. An editor command may return before the learner saves (a GUI
// editor, one that forks into the background), so a copy may outlive its
// command; it is taken back before every import, before an editor is given
// the file again, and at the end of a run. Where the system's editors need
// no such copy (programs::StandIns), none is made or taken back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct EditorCopy {
  std::string File;      // the text file
  std::string Name;      // the copy
  std::string Original;  // the file's bytes when the copy was handed out
  std::string Shown;     // the copy's bytes then
};

// The copy to hand to an editor, after a copy left from before has been taken
// back; none where the file cannot be read or the copy not written. A copy
// that had to stay (its file could not be rewritten) is handed out as it
// stands, so that the learner has those words in front of them again; one
// older than the file, which has been written since, is made anew.
std::optional<EditorCopy> PrepareEditorCopy(std::string_view name);

// After the editor's command has returned. What the learner saved goes into
// the file and the copy is removed; a copy not saved (yet) stays for a later
// take-back. Where the file cannot be rewritten the copy keeps the words and
// the program goes on.
void FinishEditorCopy(const EditorCopy& copy);

// Takes back the copy of `name`, if there is one. A copy whose text the file
// already holds (never changed, or taken back before) is removed. Any other
// copy that is not older than the file comes back into it, then is removed.
// A copy older than the file, which was written since, is left as it is:
// neither may overwrite the other. A file that cannot be rewritten ends the
// program with the run-time error, the copy kept.
void TakeBackEditorCopy(std::string_view name);

// The same for every text file an editor is given, as a run ends, without
// ending the program: a copy whose file cannot be rewritten stays.
void TakeBackEditorCopies();

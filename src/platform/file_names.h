// Every file the program keeps in the current directory, and the temporary
// file each whole-file replacement is written to before it takes the name.
#pragma once

#include <array>
#include <string_view>

namespace file_names {

constexpr const char* Vocabulary = "ZORVA.DAT";
constexpr const char* NewVocabulary = "ZVNUEVO.TXT";
constexpr const char* StudyList = "ZVLISTA.TXT";
constexpr const char* LearnedCopy = "ZVCOPIA.TXT";
constexpr const char* Readme = "ZVLEAME.TXT";
// The study log: one line per answer, deletion and session, appended.
constexpr const char* StudyLog = "ZVDIARIO.TXT";

// Written beside the file they replace (beside the target of a link). Each
// replacement has a name of its own, so that no two can ever remove or
// rename each other's temporary.
constexpr const char* SeedTemp = "ZORVA.NEW";        // a new vocabulary of the built-in entries
// Not written by this program: a vocabulary that an older one left under
// this name alone is taken as ZORVA.DAT at the start.
constexpr const char* VocabularyTemp = "ZORVA.TMP";
constexpr const char* OrderedTemp = "ZORVA.ORD";      // the vocabulary in its new order
constexpr const char* PurgedTemp = "ZORVA.PUR";       // the vocabulary without its learned entries
constexpr const char* NewVocabularyTemp = "ZVNUEVO.TMP";
constexpr const char* StudyListTemp = "ZVLISTA.TMP";
constexpr const char* LearnedCopyTemp = "ZVCOPIA.TMP";
constexpr const char* ReadmeTemp = "ZVLEAME.TMP";
constexpr const char* StudyLogTemp = "ZVDIARIO.TMP";  // only to make it with its first line

// The temporary file of a replacement of the text file `target`, one of the
// four above; nullptr for any other name, which has none.
constexpr const char* TemporaryFor(std::string_view target) {
  if (target == NewVocabulary) return NewVocabularyTemp;
  if (target == StudyList) return StudyListTemp;
  if (target == LearnedCopy) return LearnedCopyTemp;
  if (target == Readme) return ReadmeTemp;
  return nullptr;
}

// Proof at start that a file can be made and renamed beside ZORVA.DAT: the
// first is made, then renamed to the second, then removed.
constexpr const char* ProbeTemp = "ZORVA.PRB";
constexpr const char* DirectoryProbe = "ZORVA.$$$";

// Written before the entries of an import are appended and removed once
// ZVNUEVO.TXT has been reset: an import cut short is rolled back from it at
// the next start, as far as the entries are proved to be that import's.
constexpr const char* ImportJournal = "ZORVA.JNL";
// Where a journal that proves nothing is set aside, for a person to look at.
constexpr const char* ImportJournalAside = "ZORVA.JNX";

// Written beside ZORVA.DAT before a learned entry is appended to ZVCOPIA.TXT
// and removed once its record says 14: a start after a stop in between
// finishes the step from it instead of copying the entry again.
constexpr const char* LearnedStep = "ZVCOPIA.PND";
constexpr const char* LearnedStepAside = "ZVCOPIA.PNX";

// The copy a stand-in editor works on, in UTF-8, beside ZVNUEVO.TXT and the
// other text files: the file's name with this suffix.
constexpr const char* EditorCopySuffix = ".utf8";

// Every name above that the program writes in its folder; with the editor
// copies of the text files, what no export may replace.
constexpr std::array<const char*, 18> Own = {
    Vocabulary,      NewVocabulary, StudyList,     LearnedCopy,       Readme,        StudyLog,
    VocabularyTemp,  OrderedTemp,   PurgedTemp,    NewVocabularyTemp, StudyListTemp, LearnedCopyTemp,
    ReadmeTemp,      StudyLogTemp,  ProbeTemp,     DirectoryProbe,    ImportJournal, ImportJournalAside};
constexpr std::array<const char*, 4> Edited = {NewVocabulary, StudyList, LearnedCopy, Readme};

}  // namespace file_names

// Every file the program keeps in the current directory, and the temporary
// file each whole-file replacement is written to before it takes the name.
#pragma once

namespace file_names {

constexpr const char* Vocabulary = "ZORVA.DAT";
constexpr const char* NewVocabulary = "ZVNUEVO.TXT";
constexpr const char* StudyList = "ZVLISTA.TXT";
constexpr const char* LearnedCopy = "ZVCOPIA.TXT";
constexpr const char* Readme = "ZVLEAME.TXT";

// Written beside the file they replace (beside the target of a link).
constexpr const char* VocabularyTemp = "ZORVA.TMP";
constexpr const char* NewVocabularyTemp = "ZVNUEVO.TMP";
constexpr const char* StudyListTemp = "ZVLISTA.TMP";
constexpr const char* LearnedCopyTemp = "ZVCOPIA.TMP";
constexpr const char* ReadmeTemp = "ZVLEAME.TMP";

// The copy a stand-in editor works on, in UTF-8, beside ZVNUEVO.TXT and the
// other text files: the file's name with this suffix.
constexpr const char* EditorCopySuffix = ".utf8";

}  // namespace file_names

#include "store/vocab_file.h"

#include <string>

#include "console/front.h"
#include "platform/file_names.h"
#include "frame/version.h"
#include "store/import.h"

RecordFile VocabFile;

ShortText HeaderText() { return ShortText(std::string(ProgramTitle) + " - para quienes aprenden una palabra cada dia"); }

const ShortText* BuiltInEntries() {
  static const ShortText entries[BuiltInEntryCount] = {
      Cp850("Black > Negro"),
      Cp850("Blue > Azul"),
      Cp850("Brown > Marrón; Castaño; Café"),
      Cp850("Green > Verde"),
      Cp850("Grey; Gray > Gris"),
      Cp850("Orange > Naranja"),
      Cp850("Pink > Rosa; Rosado"),
      Cp850("Purple > Violeta; Morado; Púrpura"),
      Cp850("Red > Rojo"),
      Cp850("White > Blanco"),
      Cp850("Yellow > Amarillo"),
      Cp850("Colombia > Café, Flores, Mujeres Bonitas"),
      Cp850("Brazo > Arm"),
      Cp850("Cabeza > Head"),
      Cp850("Cuello > Neck"),
      Cp850("Mano > Hand"),
      Cp850("Ombligo > Navel; Umbilicus"),
      Cp850("Pie > Foot"),
      Cp850("Pierna > Leg"),
      Cp850("Rodilla > Knee"),
  };
  return entries;
}

ShortText WriteProtectedText() { return Cp850("La unidad está protegida contra escritura - no es posible continuar"); }

namespace {

[[noreturn]] void RefuseWriteProtected() {
  CurrentFront().RefuseWriteProtected();
  Halt(0);
}

}  // namespace

namespace {

// Seeds ZORVA.DAT beside itself and renames it into place. Kill or power
// cut: no ZORVA.DAT (the next start seeds again) or the whole seeded file.
void SeedNewVocabulary(const VocabRecord& header) {
  Replacement seed(file_names::Vocabulary, file_names::VocabularyTemp, sizeof(VocabRecord));
  RecordFile& f = seed.File();
  const ShortText* entries = BuiltInEntries();
  while (FileSize(f) <= BuiltInEntryCount) {
    int32_t k = FileSize(f);
    VocabRecord r;
    if (k == 0) {
      r = header;
    } else {
      r.Line = entries[k - 1];
      r.Hits = 0;
    }
    Seek(f, k);
    Write(f, &r);
  }
  seed.Commit();
}

// Temporary files that a run stopped at any moment may have left; nothing
// reads them, and the lock says no other run is writing them.
void RemoveStaleTemporaries() {
  using namespace file_names;
  RemoveTemporaryBeside(Vocabulary, VocabularyTemp);
  RemoveTemporaryBeside(Vocabulary, OrderedTemp);
  RemoveTemporaryBeside(Vocabulary, PurgedTemp);
  RemoveTemporaryBeside(Vocabulary, ProbeTemp);
  RemoveTemporaryBeside(Vocabulary, DirectoryProbe);
  RemoveTemporaryBeside(NewVocabulary, NewVocabularyTemp);
  RemoveTemporaryBeside(StudyList, StudyListTemp);
  RemoveTemporaryBeside(LearnedCopy, LearnedCopyTemp);
  RemoveTemporaryBeside(Readme, ReadmeTemp);
  RemoveTemporaryBeside(StudyLog, StudyLogTemp);
}

}  // namespace

// False where the drive or folder refuses the writes (see OpenVocabulary).
bool TryOpenVocabulary(bool keepHeader) {
  VocabRecord header;
  header.Line = HeaderText();
  header.Hits = 0;
  Assign(VocabFile, file_names::Vocabulary, sizeof(VocabRecord));
  // Later steps replace ZORVA.DAT by renaming a new file over it, which a
  // read-only one refuses also where the process could write it (root): it is
  // refused here, before anything is opened for writing or made.
  if (CheckReplaceable(file_names::Vocabulary) != 0) return false;
  // The run replaces files by renaming new ones beside them: a folder that
  // lets files be written but not made or renamed is refused like a
  // protected drive, before anything is changed.
  using namespace file_names;
  const int probe =
      ProbeFolders({Vocabulary, NewVocabulary, StudyList, LearnedCopy, Readme, StudyLog}, ProbeTemp, DirectoryProbe);
  // Only a refusal of access or a read-only file system is write protection;
  // a full disk or a failing one is reported as what it is.
  if (probe != 0 && probe != dos_error::AccessDenied && probe != dos_error::WriteProtected)
    RunError(probe, std::string("write ") + ProbeTemp);
  const bool folderWritable = probe == 0;
  if (TryReset(VocabFile) != 0) {
    // Something of that name that cannot be opened (a directory, a read-only
    // or unreadable file) is never replaced by a new vocabulary.
    if (IdentityOf(file_names::Vocabulary).Exists || !folderWritable) return false;
    SeedNewVocabulary(header);
    if (TryReset(VocabFile) != 0) return false;
  }
  // The header as it is proves the drive writable as well as the program's.
  if (keepHeader && FileSize(VocabFile) > 0) {
    Read(VocabFile, &header);
    Seek(VocabFile, 0);
  }
  int err = folderWritable ? TryWrite(VocabFile, &header) : dos_error::WriteProtected;
  if (err == dos_error::WriteFailed) RunError(err, std::string("write ") + Vocabulary);
  if (err != 0) {
    if (IsOpen(VocabFile)) Close(VocabFile);
    return false;
  }
  RecoverInterruptedImport();
  RemoveStaleTemporaries();
  return true;
}

void OpenVocabulary() {
  if (!TryOpenVocabulary(false)) RefuseWriteProtected();
}

int OpenVocabularyToRead() {
  Assign(VocabFile, file_names::Vocabulary, sizeof(VocabRecord));
  if (int err = TryReset(VocabFile); err != 0) return err;
  // An import cut short is undone first, as the next start would: its
  // entries are not the learner's yet.
  RecoverInterruptedImport();
  Seek(VocabFile, 1);
  return 0;
}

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

// A new vocabulary: the header record and the built-in entries, each
// record zero past its text.
std::string SeedBytes(const VocabRecord& header) {
  std::string bytes;
  const ShortText* entries = BuiltInEntries();
  for (int32_t k = 0; k <= BuiltInEntryCount; ++k) {
    VocabRecord r;
    if (k == 0) {
      r = header;
    } else {
      r.Line = entries[k - 1];
      r.Hits = 0;
    }
    bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  return bytes;
}

// Seeds ZORVA.DAT beside itself and renames it into place. Kill or power
// cut: no ZORVA.DAT (the next start seeds again) or the whole seeded file.
void SeedNewVocabulary(const VocabRecord& header) {
  Replacement seed(file_names::Vocabulary, file_names::SeedTemp);
  seed.Write(SeedBytes(header));
  seed.Commit();
}

// A temporary of a replacement that a stop left beside `target`. One that
// holds nothing, or what its file holds already, goes; any other may hold
// the only copy of something and is set aside under the name it had with
// ".leftover" after it, never removed. Another user's file is left alone.
// Kill or power cut: the temporary still there, or gone, or set aside.
// So does one that is the start of `own`, what the program writes there.
void SettleLeftover(std::string_view target, std::string_view temp, std::string_view own = {}) {
  HeldFolder folder;
  std::string leaf;
  if (HoldFolderOf(target, folder, leaf) != 0) return;  // a broken link is reported when used
  std::string left, now;
  const int err = ReadOwnFile(folder, temp, left);
  if (err == NotOurs) {
    // A link of the user's own in a temporary's place holds nothing: it goes.
    if (int gone = RemoveOwnLink(folder, temp); gone != 0 && gone != NotOurs)
      RunError(gone, "erase " + std::string(temp));
    return;
  }
  if (err == dos_error::FileNotFound) return;
  if (err != 0) RunError(err, "read " + std::string(temp));
  if (left.empty() || own.substr(0, left.size()) == left || (ReadWholeFile(target, now) && now == left)) {
    if (int gone = RemoveOwnFile(folder, temp); gone != 0 && gone != NotOurs)
      RunError(gone, "erase " + std::string(temp));
    return;
  }
  if (int aside = SetOwnAside(folder, temp, std::string(temp) + ".leftover", false); aside != 0)
    RunError(aside, "rename " + std::string(temp));
}

// Temporary files that a run stopped at any moment may have left; the lock
// says no other run is writing them.
void SettleLeftovers(const VocabRecord& header) {
  using namespace file_names;
  // What the folder probe writes there.
  const std::string probe(1, '\0');
  SettleLeftover(Vocabulary, ProbeTemp, probe);
  SettleLeftover(Vocabulary, DirectoryProbe, probe);
  SettleLeftover(Vocabulary, SeedTemp, SeedBytes(header));
  SettleLeftover(Vocabulary, VocabularyTemp);
  SettleLeftover(Vocabulary, OrderedTemp);
  SettleLeftover(Vocabulary, PurgedTemp);
  SettleLeftover(NewVocabulary, NewVocabularyTemp);
  SettleLeftover(StudyList, StudyListTemp);
  SettleLeftover(LearnedCopy, LearnedCopyTemp);
  SettleLeftover(Readme, ReadmeTemp);
  SettleLeftover(StudyLog, StudyLogTemp);
}

// No ZORVA.DAT, but a ZORVA.TMP of whole records: the vocabulary that a
// stop, of this program or of an older one, left under that name alone. It
// takes the name ZORVA.DAT. Kill or power cut: one name or the other.
void RescueVocabularyTemp() {
  HeldFolder folder;
  std::string leaf;
  if (HoldFolderOf(file_names::Vocabulary, folder, leaf) != 0) return;
  std::string bytes;
  const int err = ReadOwnFile(folder, file_names::VocabularyTemp, bytes);
  if (err == dos_error::FileNotFound || err == NotOurs) return;
  if (err != 0) RunError(err, std::string("read ") + file_names::VocabularyTemp);
  if (bytes.empty() || bytes.size() % sizeof(VocabRecord) != 0) return;
  if (int moved = SetOwnAside(folder, file_names::VocabularyTemp, leaf, false); moved != 0)
    RunError(moved, std::string("rename ") + file_names::VocabularyTemp);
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
  if (folderWritable && !IdentityOf(file_names::Vocabulary).Exists) RescueVocabularyTemp();
  if (TryReset(VocabFile) != 0) {
    // Something of that name that cannot be opened (a directory, a read-only
    // or unreadable file) is never replaced by a new vocabulary.
    if (IdentityOf(file_names::Vocabulary).Exists || !folderWritable) return false;
    // A ZORVA.TMP that could not take the name is kept for a person to look at.
    SettleLeftover(file_names::Vocabulary, file_names::VocabularyTemp);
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
  VocabRecord fresh;
  fresh.Line = HeaderText();
  fresh.Hits = 0;
  SettleLeftovers(fresh);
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

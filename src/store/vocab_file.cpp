#include "store/vocab_file.h"

#include <string>

#include "console/screen.h"
#include "frame/version.h"
#include "platform/crt.h"
#include "platform/mouse.h"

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

namespace {

[[noreturn]] void RefuseWriteProtected() {
  DrawTitleScreen();
  ShowStatus(8, Cp850("La unidad está protegida contra escritura - no es posible continuar"));
  WaitForKeyOrRelease(false);  // the key stays unread
  crt::TextColor(7);
  ClearWindow(1, 1, 80, 25, 0);
  Halt(0);
}

}  // namespace

void OpenVocabulary() {
  VocabRecord header;
  header.Line = HeaderText();
  header.Hits = 0;
  Assign(VocabFile, VocabFileName, sizeof(VocabRecord));
  if (TryReset(VocabFile) != 0) {
    if (TryRewrite(VocabFile) == 0) {
      const ShortText* entries = BuiltInEntries();
      while (FileSize(VocabFile) <= BuiltInEntryCount) {
        int32_t k = FileSize(VocabFile);
        VocabRecord r;
        if (k == 0) {
          r = header;
        } else {
          r.Line = entries[k - 1];
          r.Hits = 0;
        }
        Seek(VocabFile, k);
        Write(VocabFile, &r);
      }
      Seek(VocabFile, 0);
    }
  }
  if (TryWrite(VocabFile, &header) != 0) RefuseWriteProtected();
}

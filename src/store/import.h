#pragma once

// Appends the usable lines of ZVNUEVO.TXT as new entries, then resets the
// file to its template; all or nothing.
void ImportNewVocabulary();

// Finishes or undoes an import that a stop cut short, from its journal:
// afterwards every line is in ZORVA.DAT once, or not at all and still in
// ZVNUEVO.TXT. Needs ZORVA.DAT open; nothing to do is the usual case.
void RecoverInterruptedImport();

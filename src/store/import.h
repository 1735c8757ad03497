#pragma once

// Appends the usable lines of ZVNUEVO.TXT as new entries, then resets the
// file to its template.
void ImportNewVocabulary();

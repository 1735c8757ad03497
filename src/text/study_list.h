#pragma once

// Writes ZVLISTA.TXT from the vocabulary and opens it in the editor.
// Kill or power cut at any moment: the old list or the new one.
void WriteStudyList();

#pragma once

// Writes ZVLISTA.TXT from the vocabulary and shows it (the editor on the screen).
// Kill or power cut at any moment: the old list or the new one.
void WriteStudyList();

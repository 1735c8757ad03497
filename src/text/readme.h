#pragma once

#include "text/short_text.h"

// On the first run in a folder: writes ZVLEAME.TXT, shows the welcome and
// opens it. Kill or power cut at any moment: no readme or the whole one.
void EnsureReadme();

// The readme's lines (1 to 58) that the welcome shows, in order, and its
// closing hint, which names ZVLEAME.TXT after it.
bool ShownOnWelcome(int number);
ShortText WelcomeHint();

#pragma once

// On the first run in a folder: writes ZVLEAME.TXT, shows the welcome and
// opens it. Kill or power cut at any moment: no readme or the whole one.
void EnsureReadme();

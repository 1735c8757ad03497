/*
 * Two calls that each hand a ShortText to an outside program.
 */
#pragma once

#include "text/short_text.h"

void OpenInNotepad(const ShortText& FileName);
void OpenInBrowser(const ShortText& Address);

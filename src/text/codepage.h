#pragma once

#include "text/short_text.h"

// Windows-1252 to code page 850 and back, byte by byte.
ShortText AnsiToOem(ShortText Text);
ShortText OemToAnsi(ShortText Text);

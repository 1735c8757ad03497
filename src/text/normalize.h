/*
 * Trims outer spaces and capitalises code page 850 text, on copies.
 */
#pragma once

#include "text/short_text.h"

ShortText TrimSpaces(ShortText Text);
ShortText UpperCase850(ShortText Text);

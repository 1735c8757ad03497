// The bridge between the program's text files (Windows-1252, CR LF) and an
// editor of this system, which works in UTF-8 with LF line ends.
#pragma once

#include <string>
#include <string_view>

// Every byte to its character; CR LF pairs become LF, other bytes stay.
std::string Windows1252ToUtf8(std::string_view bytes);
// Back again: LF or CR LF ends a line with CR LF (a last line without one
// gets it too), a byte-order mark at the start is dropped, and a character
// that Windows-1252 lacks becomes "?".
std::string Utf8ToWindows1252(std::string_view utf8);

// Names and values between the bytes the program holds (UTF-8, of which its
// own ASCII names are a part) and the UTF-16 of the Windows API.
#pragma once

#include <string>
#include <string_view>

namespace winfiles {

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace winfiles

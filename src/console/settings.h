// Texts of the build that name the maker: web address, contact, credit line.
#pragma once

#include <string_view>

namespace settings {

constexpr std::string_view WebAddress = "zorva.example.org";           // shown on screen and in the readme
constexpr std::string_view WebAddressFull = "https://zorva.example.org/";  // handed to the browser
constexpr std::string_view ContactAddress = "zorva@example.org";
// UTF-8 here; turned into code page 850 where it is drawn.
constexpr std::string_view CreditLine = "Hecho con cariño para estudiantes";

// Start column of a text centred on the 80-column row.
constexpr int CentredColumn(size_t length) { return 41 - static_cast<int>(length / 2); }

}  // namespace settings

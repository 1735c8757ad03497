// Text out of the HTML that flashcard programs keep in their fields.
#pragma once

#include <string>
#include <string_view>

// Character references decoded by a simple rule near HTML's for text (not
// its tokenizer): named ones from HTML's table, also without ";" where the
// longest name that begins the reference is one, decimal and hexadecimal
// ones; U+FFFD for a code past U+10FFFF or a surrogate, nothing for a
// control or noncharacter; anything that is no reference stays as it is.
// UTF-8 in, UTF-8 out.
std::string DecodeCharacterReferences(std::string_view utf8);

// The text of a field: tags and comments dropped (<br>, <div> and <p> as a
// blank), character references decoded, every run of blanks (spaces, tabs,
// line ends, no-break spaces) made one space, none at either end. A "<" that
// begins no tag stays. Linear in the length of the field.
std::string HtmlToText(std::string_view utf8);

// The fields of flashcard packages and of "#html:true" decks made into the
// sides of an entry: what a learner can type, each item apart.
#pragma once

#include <string>
#include <string_view>

// Media references ("[sound:...]", "[anki:play:...]") dropped; each <br>,
// <div>, <p> and <li> boundary separates translations, written ", ";
// the rest as HtmlToText has it (tags dropped, references decoded, blanks
// made one); then of each item (the text between "," and ";") that holds a
// blank, one trailing '.', '!' or '?' dropped, so that a sentence leaves no
// empty item behind the '.' that also separates translations. UTF-8 in
// and out.
std::string HtmlFieldText(std::string_view utf8);

// The last rule alone, for a side that is text already.
std::string WithoutSentenceEnds(std::string_view side);

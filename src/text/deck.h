// Delimited decks as spreadsheets and flashcard programs write them: one
// entry a record, fields as RFC 4180 has them, the separator and the columns
// to leave out told by "#key:value" lines at the top.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// One entry of a deck: the first two columns left, as UTF-8 in NFC, line
// breaks and tabs inside them made blanks; the third, if there is one and
// it is not empty, the hits (0 to 13).
struct DeckRecord {
  int32_t Line = 0;  // 1-based, where the record begins
  std::string Word;
  std::string Translations;
  std::optional<uint8_t> Hits;
};

// Why a deck is refused; Line 0 is the file as a whole.
struct DeckError {
  int32_t Line = 0;
  std::string Why;
};

// "FILE:LINE: why", or "FILE: why" for the file as a whole.
std::string DeckMessage(std::string_view file, const DeckError& error);

// The file's bytes as UTF-8: UTF-16 and UTF-32 as TextDecoder knows them,
// UTF-8 after its mark, else each line UTF-8 where it is valid UTF-8 and
// Windows-1252 where it is not. False, with `error`, for a file that is not
// text (a NUL byte where the file is not UTF-16 or UTF-32).
bool DecodeDeckText(std::string_view bytes, std::string& utf8, DeckError& error);
// The same, without a copy where the bytes are valid UTF-8 already: `text`
// is then a view of `bytes`, else of `storage`.
bool DecodeDeckText(std::string_view bytes, std::string& storage, std::string_view& text, DeckError& error);

// Composition to NFC of one field; the one place the deck reader composes.
void ComposeDeckField(std::string& utf8);

// Reads the whole deck, handing each entry to `take` in file order; with
// "#html:true" its fields go through HtmlFieldText (text/html_fields.h). A
// header row is no entry: a first record whose fields are the names of a
// "#columns:" line, or whose hits are no number where the next record's
// are one. False,
// with `error`, at the first record that makes no entry (fewer than two
// fields left, an empty side not written as "", a word side holding ">",
// sides too long for one entry, a NUL, hits outside 0 to 13), a header that
// cannot be understood or a quoted field left open; `take` may have seen
// the records before it. Without "#separator:" the first record tells it:
// a tab, else ';', else ',' as it holds one outside quotes.
bool ReadDeck(std::string_view bytes, const std::function<void(const DeckRecord&)>& take, DeckError& error);

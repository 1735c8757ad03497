// Canonical composition of Unicode text (NFC), from a well-kept library of
// the system: a letter and the combining accents after it become the one
// character they make, so that text typed, pasted or saved decomposed is
// stored as the same bytes as text that came precomposed.
#pragma once

#include <string>
#include <string_view>

namespace unicode {

// The NFC form of `text`, but never a separator the text did not hold: the
// three characters that NFC turns into ASCII by themselves (U+037E into
// ';', U+1FEF, U+212A) stay as they are, and a '>' never composes with a
// mark after it (into U+226F). Characters no system knows, and anything the
// library refuses, come back as they were.
std::u32string Compose(std::u32string_view text);

// The characters Compose keeps apart for that.
bool ComposesIntoAscii(char32_t ch);

// The same of a run of characters only (no surrogate, nothing past
// U+10FFFF), by the system's library: each system's back end has its own.
std::u32string ComposeValid(std::u32string_view run);

// The compatibility decomposition (NFKD) of a run of characters, by the
// system's library: a letter and its accents apart, ligatures and
// superscripts as their plain letters. As it was, where the library refuses.
std::u32string DecomposeCompatible(std::u32string_view run);

// The one character `base` followed by `mark` composes to; 0 when the two
// stay two.
inline char32_t ComposePair(char32_t base, char32_t mark) {
  const char32_t pair[2] = {base, mark};
  const std::u32string one = Compose(std::u32string_view(pair, 2));
  return one.size() == 1 ? one[0] : 0;
}

}  // namespace unicode

// The lines of a text file that comes from outside (ZVNUEVO.TXT, as any
// editor may save it). UTF-16 and UTF-32 are read as such, after their
// byte-order mark or, without one, known by the NUL bytes of their first
// characters (ASCII or Latin-1 ones, as the text files' lines begin); a UTF-8
// byte-order mark is skipped; otherwise each line is taken by itself:
// valid UTF-8 is UTF-8, anything else Windows-1252, so that one stray byte
// costs only its own line. Lines end at CR LF, a lone CR or a lone LF; the
// text ends at a Ctrl-Z. Fed in pieces of any size, so that a file is read
// once and never held whole.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "text/short_text.h"

struct DecodedLine {
  // Without its line end or a byte-order mark: UTF-8 when Utf8, else the
  // Windows-1252 bytes as read. Of a longer line only its first bytes (a
  // UTF-16 line: its first characters, as many as an entry holds unless
  // told otherwise, in UTF-8). A NUL is kept: what the line becomes decides.
  std::string Bytes;
  bool Utf8 = false;
};

class TextDecoder {
 public:
  // `keepBytes`: how many bytes of a UTF-8 or Windows-1252 line are kept;
  // `keepChars`: how many characters of a UTF-16 or UTF-32 line.
  explicit TextDecoder(size_t keepBytes, size_t keepChars = ShortText::MaxLength)
      : keep_(keepBytes), keepChars_(keepChars) {}
  void Feed(std::string_view bytes);
  // The end of the file: a last line without a line end is complete.
  void Finish();
  // The next complete line, if there is one.
  bool Next(DecodedLine& line);
  // UTF-16 or UTF-32: a NUL in a line is then a character the file holds.
  bool Wide() const { return form_ != Form::Unknown && form_ != Form::Bytes; }

 private:
  enum class Form { Unknown, Bytes, Utf16Le, Utf16Be, Utf32Le, Utf32Be };
  void Choose(bool atEnd);
  void FeedByte(unsigned char b);
  void FeedUnit(char32_t unit);
  void Char(char32_t ch);
  void EndLine();

  size_t keep_;
  size_t keepChars_;
  Form form_ = Form::Unknown;
  std::string start_;  // the first bytes, until the form is known
  bool stopped_ = false;  // a Ctrl-Z was read
  bool afterCr_ = false;  // a LF now belongs to the line end before it
  bool inLine_ = false;   // something of a line since the last line end
  std::string line_;
  size_t chars_ = 0;  // characters of a UTF-16 or UTF-32 line kept
  bool cut_ = false;  // a UTF-8 or Windows-1252 line longer than kept
  char32_t unit_ = 0;  // the bytes of a UTF-16 or UTF-32 unit so far
  int have_ = 0;       // how many
  char32_t high_ = 0;  // a high surrogate waiting for its low one
  std::deque<DecodedLine> ready_;
};

// The whole of `bytes` as lines, at once.
std::deque<DecodedLine> DecodeText(std::string_view bytes, size_t keepBytes);

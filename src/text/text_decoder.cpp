#include "text/text_decoder.h"

#include <algorithm>

#include "platform/cp850.h"

#include "text/new_vocab_text.h"
#include "text/short_text.h"

namespace {

constexpr char32_t Replacement = 0xFFFD;
constexpr char32_t CtrlZ = 26;

}  // namespace

void TextDecoder::Feed(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    if (stopped_) return;
    if (form_ == Form::Bytes && !afterCr_) {
      // A run of bytes that end nothing goes into the line at once: the
      // usual case, as FeedUnit would take them one by one.
      size_t j = i;
      while (j < bytes.size() && bytes[j] != '\r' && bytes[j] != '\n' && bytes[j] != '\x1A') ++j;
      if (j > i) {
        inLine_ = true;
        const size_t room = keep_ > line_.size() ? keep_ - line_.size() : 0;
        const size_t take = std::min(room, j - i);
        line_.append(bytes.data() + i, take);
        if (take < j - i) cut_ = true;
        i = j;
        continue;
      }
    }
    FeedByte(static_cast<unsigned char>(bytes[i++]));
  }
}

// The form from the first four bytes (fewer at the end of a short file):
// a byte-order mark, else the NUL pattern of a first ASCII character in
// UTF-32 or of two first Latin-1 ones in UTF-16, else bytes. The bytes
// after a mark are fed again.
void TextDecoder::Choose(bool atEnd) {
  const std::string_view s = start_;
  if (s.size() < 4 && !atEnd) {
    // Decided early where no mark or NUL can follow: the common case.
    const bool maybe = s.size() == 1 || s[0] == '\0' || s[1] == '\0' || s == "\xEF\xBB" || s[0] == '\xFF' ||
                       s[0] == '\xFE';
    if (maybe) return;
  }
  auto at = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0x100u; };
  size_t skip = 0;
  if (s.starts_with("\xEF\xBB\xBF")) form_ = Form::Bytes, skip = 3;
  else if (s.starts_with(std::string_view("\xFF\xFE\0\0", 4))) form_ = Form::Utf32Le, skip = 4;
  else if (s.starts_with(std::string_view("\0\0\xFE\xFF", 4))) form_ = Form::Utf32Be, skip = 4;
  else if (s.starts_with("\xFF\xFE")) form_ = Form::Utf16Le, skip = 2;
  else if (s.starts_with("\xFE\xFF")) form_ = Form::Utf16Be, skip = 2;
  else if (s.size() == 4 && at(0) != 0 && at(1) == 0 && at(2) == 0 && at(3) == 0) form_ = Form::Utf32Le;
  else if (s.size() == 4 && at(0) == 0 && at(1) == 0 && at(2) == 0 && at(3) != 0) form_ = Form::Utf32Be;
  else if (s.size() >= 2 && at(0) != 0 && at(1) == 0 && (s.size() < 4 || at(3) == 0)) form_ = Form::Utf16Le;
  else if (s.size() >= 2 && at(0) == 0 && at(1) != 0 && (s.size() < 3 || at(2) == 0)) form_ = Form::Utf16Be;
  else form_ = Form::Bytes;
  const std::string replay = start_.substr(skip);
  start_.clear();
  for (char c : replay) {
    if (stopped_) return;
    FeedByte(static_cast<unsigned char>(c));
  }
}

void TextDecoder::FeedByte(unsigned char b) {
  if (form_ == Form::Unknown) {
    start_ += static_cast<char>(b);
    Choose(false);
    return;
  }
  if (form_ == Form::Bytes) {
    FeedUnit(b);
    return;
  }
  const bool le = form_ == Form::Utf16Le || form_ == Form::Utf32Le;
  const int size = form_ == Form::Utf16Le || form_ == Form::Utf16Be ? 2 : 4;
  unit_ = le ? unit_ | static_cast<char32_t>(b) << (8 * have_) : unit_ << 8 | b;
  if (++have_ < size) return;
  const char32_t unit = unit_;
  unit_ = 0;
  have_ = 0;
  if (size == 4) {
    FeedUnit((unit >= 0xD800 && unit <= 0xDFFF) || unit > 0x10FFFF ? Replacement : unit);
    return;
  }
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    if (high_ != 0) FeedUnit(Replacement);
    high_ = unit;
    return;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    if (high_ == 0) {
      FeedUnit(Replacement);
      return;
    }
    const char32_t ch = 0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00);
    high_ = 0;
    FeedUnit(ch);
    return;
  }
  if (high_ != 0) {
    high_ = 0;
    FeedUnit(Replacement);
    if (stopped_) return;
  }
  FeedUnit(unit);
}

// One byte (Windows-1252 or UTF-8 lines) or one character (UTF-16).
void TextDecoder::FeedUnit(char32_t unit) {
  if (afterCr_) {
    afterCr_ = false;
    if (unit == '\n') return;
  }
  if (unit == CtrlZ) {
    stopped_ = true;
    return;
  }
  if (unit == '\r' || unit == '\n') {
    afterCr_ = unit == '\r';
    EndLine();
    return;
  }
  inLine_ = true;
  Char(unit);
}

void TextDecoder::Char(char32_t ch) {
  if (form_ == Form::Bytes) {
    if (line_.size() < keep_) line_ += static_cast<char>(ch);
    else cut_ = true;
    return;
  }
  if (chars_ < keepChars_) {
    AppendUtf8(line_, ch);
    ++chars_;
  }
}

void TextDecoder::EndLine() {
  DecodedLine out;
  if (form_ == Form::Bytes) {
    Utf8Check check;
    FeedUtf8Check(check, line_);
    // A sequence cut by the end of what is kept is no fault of the line.
    out.Utf8 = check.Valid && (check.Need == 0 || cut_);
  } else {
    out.Utf8 = true;
  }
  out.Bytes = std::move(line_);
  ready_.push_back(std::move(out));
  line_.clear();
  chars_ = 0;
  cut_ = false;
  inLine_ = false;
}

void TextDecoder::Finish() {
  if (form_ == Form::Unknown) Choose(true);
  if (!stopped_ && (have_ > 0 || high_ != 0)) {
    // Part of a character at the end.
    unit_ = 0;
    have_ = 0;
    high_ = 0;
    inLine_ = true;
    Char(Replacement);
  }
  if (inLine_) EndLine();
  stopped_ = true;
}

bool TextDecoder::Next(DecodedLine& line) {
  if (ready_.empty()) return false;
  line = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

std::deque<DecodedLine> DecodeText(std::string_view bytes, size_t keepBytes) {
  TextDecoder d(keepBytes);
  d.Feed(bytes);
  d.Finish();
  std::deque<DecodedLine> out;
  for (DecodedLine l; d.Next(l);) out.push_back(std::move(l));
  return out;
}

/*
 * Compares decoded character references with Python's own answers, and the text made from HTML
 * with a fixed table. Python's answers arrive as pairs of hex words, from a pipe or a prepared
 * file, so that blanks and control bytes inside a case cannot disturb the splitting.
 */
#include "text/html_text.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace {

// A lone "-" is the empty string, since an empty word would vanish when pairs are split at blanks.
// Otherwise two digits make one byte, "4a" giving 'J'; an odd last digit is dropped.
std::string FromHex(const std::string& hex) {
  if (hex == "-") return "";
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

struct Case {
  std::string Text, Decoded;
};

// The cases of tests/text/html_cases.py, decoded by Python's html.unescape;
// under wine, where no Python can be run, the file html_cases.txt made
// beforehand beside the code page table that ZORVA_CODEC_TABLE names.
std::vector<Case> FromPython(bool& ok) {
  std::string out;
  int status = 0;
  if (const char* codecs = std::getenv("ZORVA_CODEC_TABLE")) {
    std::string made(codecs);
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which leaves the bare file
    // name.
    made = made.substr(0, made.find_last_of("/\\") + 1) + "html_cases.txt";
    out = ReadFileBytes(made);
  } else {
    FILE* p = ::popen("/usr/bin/python3 " ZORVA_TESTS_DIR "/text/html_cases.py", "r");
    if (p == nullptr) {
      ok = false;
      return {};
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    status = ::pclose(p);
  }
  std::vector<Case> cases;
  std::istringstream in(out);
  std::string a, b;
  while (in >> a >> b) cases.push_back({FromHex(a), FromHex(b)});
  // For the prepared file status stays 0, so the count alone tells a missing or cut file.
  ok = status == 0 && cases.size() > 1000;
  return cases;
}

TEST(CharacterReferences, DecodeAsPythonsHtmlUnescape) {
  bool ok = false;
  const std::vector<Case> cases = FromPython(ok);
  ASSERT_TRUE(ok) << "/usr/bin/python3 with its html module is needed";
  int wrong = 0;
  for (const Case& c : cases) {
    std::string got = DecodeCharacterReferences(c.Text);
    // Mismatches are counted to the end, but only the first ten are printed.
    if (got != c.Decoded && ++wrong <= 10) ADD_FAILURE() << "text \"" << c.Text << "\": \"" << got << "\", not \"" << c.Decoded << "\"";
  }
  EXPECT_EQ(wrong, 0) << "of " << cases.size();
}

TEST(HtmlToText, TagsBlanksAndReferences) {
  const struct {
    const char* html;
    const char* text;
  } cases[] = {
      {"<b>big</b> dog", "big dog"},
      {"one<br>two<br/>three<BR />four", "one two three four"},
      {"<div>uno</div><div>dos</div>", "uno dos"},
      {"<p>a</p><p>b</p>", "a b"},
      {"x<span style=\"color: red\">y</span>z", "xyz"},
      {"  many \t\n  blanks  ", "many blanks"},
      {"caf&eacute;&nbsp;&nbsp;con&#160;leche", "caf\xC3\xA9 con leche"},
      {"&lt;b&gt; stays text", "<b> stays text"},
      {"a < b and c > d", "a < b and c > d"},
      {"x<!-- a comment <b> -->y", "xy"},
      {"&amp;amp;", "&amp;"},
      {"<img src=\"a.png\">", ""},
      {"open <b", "open <b"},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlToText(c.html), c.text) << c.html;
}

}  // namespace

/*
 * Turns the command line into a list of recognised options, driven by one table of rows that also
 * supplies the help, so parsing and help cannot drift apart. Parse looks each option up by letter
 * or by whole name and gives the plain words that follow to the last option that takes words. The
 * first fault ends parsing and comes back as text; nothing is printed here. Which options may be
 * combined is left to ReadCommandLine.
 */
#include "frame/options.h"

#include <algorithm>
#include <cstdint>

namespace options {

namespace {

// An empty value name means the option takes no argument; the order of the rows is the order of
// the help lines.
constexpr Row Options[] = {
    {Option::Directory, 'C', "directory", "DIR", "work in DIR as if started there"},
    {Option::Plain, '\0', "plain", "", "study in plain lines of text, without the screen"},
    {Option::Import, '\0', "import", "FILE...", "append decks: text, .apkg, .colpkg, .kvtml",
     Words::OneOrMore},
    {Option::Fields, '\0', "fields", "A,B", "with --import: the fields of word and translations"},
    {Option::Strict, '\0', "strict", "", "with --import: refuse what the code page lacks"},
    {Option::Export, '\0', "export", "[FILE]", "write the entries in study: text with tabs, or .kvtml",
     Words::AtMostOne},
    {Option::Stats, '\0', "stats", "", "show the entries by hits, the progress and its history"},
    {Option::Svg, '\0', "svg", "FILE", "with --stats, also draw the history in FILE as SVG"},
    {Option::Help, 'h', "help", "", "show this help and exit"},
    {Option::Version, 'V', "version", "", "show the version and exit"},
};

// The result points into `table`, which must outlive it.
const Row* ByShort(std::span<const Row> table, char c) {
  for (const Row& s : table)
    if (s.Short != '\0' && s.Short == c) return &s;
  return nullptr;
}

// Only the whole name matches: "--imp" is not taken for "--import".
const Row* ByLong(std::span<const Row> table, std::string_view name) {
  for (const Row& s : table)
    if (s.Long == name) return &s;
  return nullptr;
}

std::string Quoted(std::string_view what) {
  std::string s(1, '\'');
  s.append(what);
  s.push_back('\'');
  return s;
}

// The name of an option's words, for messages: "FILE" of "[FILE]" and "FILE...".
std::string WordName(const Row& row) {
  std::string_view v = row.Value;
  if (v.starts_with('[')) v = v.substr(1, v.find(']') - 1);
  return std::string(v.substr(0, v.find('.')));
}

}  // namespace

std::span<const Row> Table() { return Options; }

Parsed Parse(int argc, const char* const* argv, std::span<const Row> table) {
  Parsed out;
  // A failed parse carries only its message, never the options read before the fault.
  auto fail = [&out](std::string message) {
    out.Options.clear();
    out.Error = std::move(message);
    return out;
  };
  // The option that plain words now belong to, as an index into out.Options.
  size_t taking = SIZE_MAX;
  // Null while no option takes words; `taking` is then no valid index.
  const Row* takingRow = nullptr;
  // What is wrong with the words the option that took them holds, if anything.
  auto wordsFault = [&]() -> std::string {
    // Called when another option begins and at the end, since only then is the number of words
    // known.
    if (!takingRow) return {};
    const std::string shown = Quoted(std::string("--").append(takingRow->Long));
    const size_t n = out.Options[taking].Words.size();
    if (takingRow->Takes == Words::OneOrMore && n == 0) return "option " + shown + " needs " + WordName(*takingRow);
    if (takingRow->Takes == Words::AtMostOne && n > 1)
      return shown + " takes one " + WordName(*takingRow) + ", not " + std::to_string(n);
    for (const std::string& w : out.Options[taking].Words)
      if (w.empty()) return shown + " was given an empty " + WordName(*takingRow);
    return {};
  };
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i] ? argv[i] : "";
    // Only the first "--" is dropped, and the option taking words keeps them: "--import -- -a.txt"
    // imports "-a.txt".
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    // A lone "-" is a word, so "--export -" can name standard output.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (!takingRow) return fail("unexpected argument " + Quoted(arg));
      out.Options[taking].Words.emplace_back(arg);
      continue;
    }
    // Must come before the reset below, which forgets whose words they were.
    if (std::string fault = wordsFault(); !fault.empty()) return fail(fault);
    taking = SIZE_MAX;
    takingRow = nullptr;
    const Row* row = nullptr;
    std::string_view value;
    bool hasValue = false;
    std::string shown;  // the option as the user wrote it, for messages
    if (arg.starts_with("--")) {
      std::string_view name = arg.substr(2);
      // Split at the first '=' only: "--svg=a=b" gives "a=b". "--svg=" counts as having a value,
      // an empty one, so the next argument is not consumed.
      const size_t eq = name.find('=');
      if (eq != std::string_view::npos) {
        value = name.substr(eq + 1);
        hasValue = true;
        name = name.substr(0, eq);
      }
      row = ByLong(table, name);
      shown.assign("--").append(name);
      if (!row) return fail("unknown option " + Quoted(shown));
      if (hasValue && row->Value.empty()) return fail("option " + Quoted(shown) + " takes no argument");
    } else {
      row = ByShort(table, arg[1]);
      shown = std::string(arg.substr(0, 2));
      // Without an argument, "-x" is the whole word: "-help" is no option.
      if (!row || ((row->Value.empty() || row->Takes != Words::None) && arg.size() > 2))
        return fail("unknown option " + Quoted(arg));
      // No '=' is split off here: "-Cdir" gives "dir", "-C=dir" gives "=dir".
      if (arg.size() > 2) {
        value = arg.substr(2);
        hasValue = true;
      }
    }
    if (row->Takes != Words::None) {
      out.Options.push_back({row->Id, "", {}});
      // "--import=FILE" is the first of its words; more may follow.
      if (hasValue) out.Options.back().Words.emplace_back(value);
      taking = out.Options.size() - 1;
      takingRow = row;
      continue;
    }
    if (!row->Value.empty() && !hasValue) {
      // The next argument is taken whatever it looks like: "-C --plain" names a folder "--plain".
      if (i + 1 >= argc || !argv[i + 1]) return fail("option " + Quoted(shown) + " needs an argument");
      value = argv[++i];
    }
    out.Options.push_back({row->Id, std::string(value), {}});
  }
  // No later option follows the last one to trigger this check.
  if (std::string fault = wordsFault(); !fault.empty()) return fail(fault);
  return out;
}

std::string HelpText(std::span<const Row> table) {
  std::vector<std::string> names;
  size_t width = 0;
  for (const Row& s : table) {
    std::string name = s.Short != '\0' ? std::string{'-', s.Short, ',', ' '} : std::string(4, ' ');
    name.append("--").append(s.Long);
    if (!s.Value.empty()) name.append(" ").append(s.Value);
    width = std::max(width, name.size());
    names.push_back(std::move(name));
  }
  std::string text;
  for (size_t k = 0; k < names.size(); ++k) {
    // The widest name gets 4 spaces: "--import FILE..." with its indent is 20 long, so "-C,
    // --directory DIR" at 19 gets 5.
    text.append("  ").append(names[k]).append(width - names[k].size() + 4, ' ');
    text.append(table[k].Help).append("\n");
  }
  return text;
}

// Control bytes in the message pass through; ReadCommandLine applies Printable.
std::string ErrorText(const Parsed& parsed) {
  return std::string("zorva: ").append(parsed.Error).append("\nTry 'zorva --help'.\n");
}

}  // namespace options

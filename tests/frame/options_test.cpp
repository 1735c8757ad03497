// The command-line parser: every form of every option, and every way a
// command line is refused.
#include "frame/options.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using options::Option;

// Feeds argument lists to options::Parse and compares the error text and the options read, in
// order, with rows written by hand. Two of the tests go through ParseArgs and so use the program's
// own option table; one passes a small table instead, to try options with arguments apart from the
// program's. A row is judged by its error, then by the number of options, then option by option. A
// refused line must yield no options, not even those before the bad word. The last test holds the
// help text against the option table.
struct Wanted {
  Option Id;
  std::string Value;
};

struct Case {
  std::vector<const char*> Args;  // after the program's name
  std::vector<Wanted> Want;
  std::string Error;  // empty: accepted
};

// Brackets make an empty argument visible in a failure message: {"--import", "a", ""} shows as "
// [--import] [a] []". A null pointer is replaced by "null" because appending one to a std::string
// is undefined.
std::string Show(const std::vector<const char*>& args) {
  std::string s;
  for (const char* a : args) s += std::string(" [") + (a ? a : "null") + "]";
  return s;
}

// Takes its own copy of the list because the program's name must stand first, as in main: {"-v"}
// reaches the parser as two arguments.
options::Parsed ParseArgs(std::vector<const char*> args) {
  args.insert(args.begin(), "zorva");
  // Unlike main's argv, this array has no null pointer after the last argument, so the count alone
  // marks its end. The array is gone once this returns; the strings are the callers' literals and
  // outlive it.
  return options::Parse(static_cast<int>(args.size()), args.data());
}

TEST(OptionsTest, CommandLinesAreReadStrictly) {
  const std::vector<Case> cases = {
      {{}, {}, ""},
      {{"--help"}, {{Option::Help, ""}}, ""},
      {{"-h"}, {{Option::Help, ""}}, ""},
      {{"--version"}, {{Option::Version, ""}}, ""},
      {{"-V"}, {{Option::Version, ""}}, ""},
      {{"-V", "--help"}, {{Option::Version, ""}, {Option::Help, ""}}, ""},
      {{"--help", "--"}, {{Option::Help, ""}}, ""},
      {{"--"}, {}, ""},
      // Unknown options, whatever their shape.
      {{"-v"}, {}, "unknown option '-v'"},
      {{"-help"}, {}, "unknown option '-help'"},
      {{"-hV"}, {}, "unknown option '-hV'"},
      {{"--verbose"}, {}, "unknown option '--verbose'"},
      {{"--hel"}, {}, "unknown option '--hel'"},
      {{"--HELP"}, {}, "unknown option '--HELP'"},
      {{"---help"}, {}, "unknown option '---help'"},
      {{"--verbose=3"}, {}, "unknown option '--verbose'"},
      {{"--help=yes"}, {}, "option '--help' takes no argument"},
      // A bad word anywhere spoils the whole line, also after --help.
      {{"--help", "-v"}, {}, "unknown option '-v'"},
      {{"-x", "--help"}, {}, "unknown option '-x'"},
      // Stray arguments: no option before them takes any.
      {{"words.txt"}, {}, "unexpected argument 'words.txt'"},
      {{"stray", "--help"}, {}, "unexpected argument 'stray'"},
      {{"-"}, {}, "unexpected argument '-'"},
      {{""}, {}, "unexpected argument ''"},
      // After "--" nothing is an option, and nothing is taken.
      {{"--", "--help"}, {}, "unexpected argument '--help'"},
      {{"--", "--"}, {}, "unexpected argument '--'"},
      {{"--", "-v"}, {}, "unexpected argument '-v'"},
      {{"--strict=yes"}, {}, "option '--strict' takes no argument"},
  };
  for (const Case& c : cases) {
    const options::Parsed got = ParseArgs(c.Args);
    EXPECT_EQ(got.Error, c.Error) << Show(c.Args);
    // ASSERT rather than EXPECT, because the loop below indexes both lists with the same k. A
    // wrong size therefore ends the whole test at this row, while a wrong error text lets it go
    // on.
    ASSERT_EQ(got.Options.size(), c.Want.size()) << Show(c.Args);
    for (size_t k = 0; k < c.Want.size(); ++k) {
      EXPECT_EQ(got.Options[k].Id, c.Want[k].Id) << Show(c.Args) << " #" << k;
      EXPECT_EQ(got.Options[k].Value, c.Want[k].Value) << Show(c.Args) << " #" << k;
    }
  }
}

// Options that take an argument, in every form, through a table of the
// test's own.
TEST(OptionsTest, ArgumentsInEveryForm) {
  // The Ids serve only as labels here: Option::Version in the rows below means that -C or
  // --directory was read. Its "DIR" marks an option with an argument; the empty string in the
  // first row marks one without.
  const options::Row table[] = {
      {Option::Help, 'h', "help", "", "show this help and exit"},
      {Option::Version, 'C', "directory", "DIR", "work in DIR"},
  };
  // An option that needs an argument takes the next word whatever it looks like, so {"-C",
  // "--help"} is one option with the value "--help". "--directory=" gives an empty value and is
  // accepted, while a bare "--directory" at the end is refused.
  const std::vector<Case> cases = {
      {{"-C", "dir"}, {{Option::Version, "dir"}}, ""},
      {{"-Cdir"}, {{Option::Version, "dir"}}, ""},
      {{"--directory", "dir"}, {{Option::Version, "dir"}}, ""},
      {{"--directory=dir"}, {{Option::Version, "dir"}}, ""},
      {{"--directory="}, {{Option::Version, ""}}, ""},
      {{"-C", "--help"}, {{Option::Version, "--help"}}, ""},
      {{"-C", "-"}, {{Option::Version, "-"}}, ""},
      {{"-C", "a", "-h", "-C", "b"}, {{Option::Version, "a"}, {Option::Help, ""}, {Option::Version, "b"}}, ""},
      {{"-C"}, {}, "option '-C' needs an argument"},
      {{"--directory"}, {}, "option '--directory' needs an argument"},
      {{"-h", "-C"}, {}, "option '-C' needs an argument"},
      {{"-C", "a", "extra"}, {}, "unexpected argument 'extra'"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> args = c.Args;
    args.insert(args.begin(), "zorva");
    const options::Parsed got = options::Parse(static_cast<int>(args.size()), args.data(), table);
    EXPECT_EQ(got.Error, c.Error) << Show(c.Args);
    ASSERT_EQ(got.Options.size(), c.Want.size()) << Show(c.Args);
    for (size_t k = 0; k < c.Want.size(); ++k) {
      EXPECT_EQ(got.Options[k].Id, c.Want[k].Id) << Show(c.Args) << " #" << k;
      EXPECT_EQ(got.Options[k].Value, c.Want[k].Value) << Show(c.Args) << " #" << k;
    }
  }
  // Both descriptions begin after 25 characters: the longer form fills 21 and gets 4 blanks, the
  // shorter fills 12 and gets 13.
  EXPECT_EQ(options::HelpText(table),
            "  -h, --help             show this help and exit\n"
            "  -C, --directory DIR    work in DIR\n");
}

// The plain words that --import and --export take, in the program's table.
TEST(OptionsTest, WordsBelongToTheOptionBeforeThem) {
  // Compares the Words of an option, not its Value: {Option::Directory, {}} says that -C collected
  // no words, and leaves its "d" unchecked.
  struct WordsCase {
    std::vector<const char*> Args;
    std::vector<std::pair<Option, std::vector<std::string>>> Want;
    std::string Error;
  };
  // A "--" ends the options but not the word list, so in {"--import", "a", "--", "-b", "--stats"}
  // all three words go to --import. Another option does close the list: after "-C", "d" the word
  // "b" belongs to nobody. A word joined by "=" counts with those that follow, hence "not 3" for
  // {"--export=a", "b", "c"}.
  const std::vector<WordsCase> cases = {
      {{"--import", "a.csv", "b.tsv"}, {{Option::Import, {"a.csv", "b.tsv"}}}, ""},
      {{"--import", "a", "--", "-b", "--stats"}, {{Option::Import, {"a", "-b", "--stats"}}}, ""},
      {{"-C", "d", "--import", "a"}, {{Option::Directory, {}}, {Option::Import, {"a"}}}, ""},
      {{"--import", "a", "-C", "d"}, {{Option::Import, {"a"}}, {Option::Directory, {}}}, ""},
      {{"--export"}, {{Option::Export, {}}}, ""},
      {{"--export", "out.tsv"}, {{Option::Export, {"out.tsv"}}}, ""},
      {{"--export=out.tsv"}, {{Option::Export, {"out.tsv"}}}, ""},
      {{"--export", "--", "-out"}, {{Option::Export, {"-out"}}}, ""},
      {{"--stats"}, {{Option::Stats, {}}}, ""},
      {{"--import=a"}, {{Option::Import, {"a"}}}, ""},
      {{"--import=a", "b"}, {{Option::Import, {"a", "b"}}}, ""},
      {{"--import", "a", "--fields=2,1", "--strict"},
       {{Option::Import, {"a"}}, {Option::Fields, {}}, {Option::Strict, {}}}, ""},
      {{"--import"}, {}, "option '--import' needs FILE"},
      {{"--import", "--stats"}, {}, "option '--import' needs FILE"},
      {{"--import", "a", ""}, {}, "'--import' was given an empty FILE"},
      {{"--import="}, {}, "'--import' was given an empty FILE"},
      {{"--export="}, {}, "'--export' was given an empty FILE"},
      {{"--export", "a", "b"}, {}, "'--export' takes one FILE, not 2"},
      {{"--export=a", "b", "c"}, {}, "'--export' takes one FILE, not 3"},
      {{"--export", "a", "b", "--stats"}, {}, "'--export' takes one FILE, not 2"},
      {{"--stats", "x"}, {}, "unexpected argument 'x'"},
      {{"--import", "a", "-C", "d", "b"}, {}, "unexpected argument 'b'"},
      {{"notes.txt"}, {}, "unexpected argument 'notes.txt'"},
  };
  for (const WordsCase& c : cases) {
    const options::Parsed got = ParseArgs(c.Args);
    EXPECT_EQ(got.Error, c.Error) << Show(c.Args);
    ASSERT_EQ(got.Options.size(), c.Want.size()) << Show(c.Args);
    for (size_t k = 0; k < c.Want.size(); ++k) {
      EXPECT_EQ(got.Options[k].Id, c.Want[k].first) << Show(c.Args) << " #" << k;
      EXPECT_EQ(got.Options[k].Words, c.Want[k].second) << Show(c.Args) << " #" << k;
    }
  }
}

TEST(OptionsTest, ErrorPointsToTheHelp) {
  EXPECT_EQ(options::ErrorText(ParseArgs({"-v"})), "zorva: unknown option '-v'\nTry 'zorva --help'.\n");
  EXPECT_EQ(options::UsageStatus, 2);
}

// --help lists every option of the table, long and short form, one line
// each, within 80 columns; no two options share a name.
TEST(OptionsTest, HelpListsEveryOptionOnce) {
  const std::string help = options::HelpText();
  std::set<std::string> longs;
  std::set<char> shorts;
  size_t lines = 0;
  for (size_t start = 0; start < help.size();) {
    const size_t end = help.find('\n', start);
    // Must stop the test: with npos, end + 1 would wrap to 0 and the loop would begin again at the
    // first line without end.
    ASSERT_NE(end, std::string::npos) << "help ends with a line end";
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
    start = end + 1;
    ++lines;
  }
  // One line for each row: an entry broken over two lines, or a heading, would fail here.
  EXPECT_EQ(lines, options::Table().size());
  for (const options::Row& s : options::Table()) {
    // The insertion reports false when the name is already in the set, which is how a duplicate
    // shows.
    EXPECT_TRUE(longs.insert(std::string(s.Long)).second) << s.Long;
    EXPECT_NE(help.find("--" + std::string(s.Long)), std::string::npos) << s.Long;
    EXPECT_NE(help.find(std::string(s.Help)), std::string::npos) << s.Long;
    // Rows without a short form hold '\0' here; several may do so, and they must not count as
    // duplicates of each other.
    if (s.Short != '\0') {
      EXPECT_TRUE(shorts.insert(s.Short).second) << s.Short;
      EXPECT_NE(help.find(std::string("-") + s.Short + ", --" + std::string(s.Long)), std::string::npos) << s.Long;
    }
  }
}

}  // namespace

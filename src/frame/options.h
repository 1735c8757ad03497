// The command line: every option the program takes, in one table, and a
// strict parser over it. A new option is a new row of the table and a new
// name in Option.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace options {

enum class Option { Directory, Plain, Import, Fields, Strict, Export, Stats, Svg, Help, Version };

// The plain words (operands) an option takes after it: none, one or more
// (--import FILE...), or at most one (--export [FILE]).
enum class Words { None, OneOrMore, AtMostOne };

struct Row {
  Option Id;
  char Short;              // '\0' where there is no short form
  std::string_view Long;   // without the leading "--"
  std::string_view Value;  // the argument's name in --help; empty: takes none
  std::string_view Help;   // one line of --help
  Words Takes = Words::None;  // with Value its name in --help, not an argument
};

// Every option, in the order --help lists them.
std::span<const Row> Table();

struct Given {
  Option Id;
  std::string Value;  // the argument, for an option that takes one
  std::vector<std::string> Words;  // the plain words after it, for one that takes them
};

struct Parsed {
  std::vector<Given> Options;  // in the order given
  std::string Error;           // empty when the command line is good
};

// Reads argv[1..argc-1]: "-x" and "--long", an argument as "-x VALUE",
// "-xVALUE", "--long VALUE" or "--long=VALUE"; "--" ends the options. Plain
// words belong to the option before them that takes words (after "--" too;
// "--long=WORD" is its first); any other word is an error, and so are more
// words than an option takes and an empty one.
Parsed Parse(int argc, const char* const* argv, std::span<const Row> table = Table());

// The options part of --help, one line per option, each ending in "\n".
std::string HelpText(std::span<const Row> table = Table());

// What an error prints on standard error before the program exits with
// UsageStatus.
std::string ErrorText(const Parsed& parsed);
inline constexpr int UsageStatus = 2;

}  // namespace options

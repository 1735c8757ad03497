#include "frame/options.h"

#include <algorithm>

namespace options {

namespace {

constexpr Spec Options[] = {
    {Option::Help, 'h', "help", "", "show this help and exit"},
    {Option::Version, 'V', "version", "", "show the version and exit"},
};

const Spec* ByShort(std::span<const Spec> table, char c) {
  for (const Spec& s : table)
    if (s.Short != '\0' && s.Short == c) return &s;
  return nullptr;
}

const Spec* ByLong(std::span<const Spec> table, std::string_view name) {
  for (const Spec& s : table)
    if (s.Long == name) return &s;
  return nullptr;
}

// Built by appending: GCC 12 warns falsely (-Wrestrict) of "literal" + string.
std::string Quoted(std::string_view what) {
  std::string s(1, '\'');
  s.append(what);
  s.push_back('\'');
  return s;
}

}  // namespace

std::span<const Spec> Table() { return Options; }

Parsed Parse(int argc, const char* const* argv, std::span<const Spec> table) {
  Parsed out;
  auto fail = [&out](std::string message) {
    out.Options.clear();
    out.Error = std::move(message);
    return out;
  };
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i] ? argv[i] : "";
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') return fail("unknown option " + Quoted(arg));
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const Spec* spec = nullptr;
    std::string_view value;
    bool hasValue = false;
    std::string shown;  // the option as the user wrote it, for messages
    if (arg.starts_with("--")) {
      std::string_view name = arg.substr(2);
      const size_t eq = name.find('=');
      if (eq != std::string_view::npos) {
        value = name.substr(eq + 1);
        hasValue = true;
        name = name.substr(0, eq);
      }
      spec = ByLong(table, name);
      shown.assign("--").append(name);
      if (!spec) return fail("unknown option " + Quoted(shown));
      if (hasValue && spec->Value.empty()) return fail("option " + Quoted(shown) + " takes no argument");
    } else {
      spec = ByShort(table, arg[1]);
      shown = std::string(arg.substr(0, 2));
      // Without an argument, "-x" is the whole word: "-help" is no option.
      if (!spec || (spec->Value.empty() && arg.size() > 2)) return fail("unknown option " + Quoted(arg));
      if (arg.size() > 2) {
        value = arg.substr(2);
        hasValue = true;
      }
    }
    if (!spec->Value.empty() && !hasValue) {
      if (i + 1 >= argc || !argv[i + 1]) return fail("option " + Quoted(shown) + " needs an argument");
      value = argv[++i];
    }
    out.Options.push_back({spec->Id, std::string(value)});
  }
  return out;
}

std::string HelpText(std::span<const Spec> table) {
  std::vector<std::string> names;
  size_t width = 0;
  for (const Spec& s : table) {
    std::string name = s.Short != '\0' ? std::string{'-', s.Short, ',', ' '} : std::string(4, ' ');
    name.append("--").append(s.Long);
    if (!s.Value.empty()) name.append(" ").append(s.Value);
    width = std::max(width, name.size());
    names.push_back(std::move(name));
  }
  std::string text;
  for (size_t k = 0; k < names.size(); ++k) {
    text.append("  ").append(names[k]).append(width - names[k].size() + 4, ' ');
    text.append(table[k].Help).append("\n");
  }
  return text;
}

std::string ErrorText(const Parsed& parsed) {
  return std::string("zorva: ").append(parsed.Error).append("\nTry 'zorva --help'.\n");
}

}  // namespace options

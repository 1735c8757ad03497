// The uses of the command line beside the study screen (and its plain
// lines, --plain): --import, --export and --stats, each in the folder -C
// names. They run without a terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/deck_formats.h"

struct CommandLineUse {
  enum class Kind { Screen, Plain, Import, Export, Stats };
  Kind What = Kind::Screen;
  std::vector<std::string> Files;  // the decks of --import
  std::optional<std::string> ExportFile;  // none: standard output
  std::optional<std::string> SvgFile;  // --svg FILE, with --stats
  std::optional<std::string> Directory;  // -C DIR, --directory=DIR
  FieldChoice Fields;  // --fields=A,B
  bool Strict = false;  // --strict
};

// Text from files and the command line, made safe for a terminal: a
// control byte would act on it (ESC begins a command), so each is a '?'
// (line feeds too unless `lines`).
std::string Printable(std::string_view text, bool lines = false);

// A file as messages name it: a relative name with -C DIR before it.
std::string ShownName(const CommandLineUse& use, const std::string& file);

// Runs an import, export or stats use in the current folder, the
// vocabulary's lock already held; the exit code. Messages go to standard
// output and error; a failure of the disk ends as a run-time error.
int RunNonInteractive(const CommandLineUse& use);

// Process entry: answers --help and --version, then brings the terminal up,
// runs the program, and on every way out puts the terminal back before
// anything is printed.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "frame/batch.h"
#include "frame/main.h"
#include "frame/version.h"
#include "platform/crt.h"
#include "platform/file_names.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/signals.h"

namespace {

// A second program on the same vocabulary would lose the first one's
// updates: it says so and touches nothing.
void RequireVocabularyToItself() {
  long holder = LockVocabulary(file_names::Vocabulary);
  if (holder == 0) return;
  if (holder > 0)
    std::fprintf(stderr, "zorva: %s is in use by another Zorva (process %ld).\n", file_names::Vocabulary, holder);
  else
    std::fprintf(stderr, "zorva: %s is in use by another Zorva.\n", file_names::Vocabulary);
  std::exit(1);
}

// The help, with what differs between systems from the platform.
std::string Usage() {
  const process::HelpLines& system = process::Help();
  std::string text =
      "Usage: zorva [-C DIR]\n"
      "       zorva [-C DIR] --import FILE...\n"
      "       zorva [-C DIR] --export [FILE]\n"
      "       zorva [-C DIR] --stats\n"
      "       zorva --help | --version\n"
      "\n"
      "Zorva is a vocabulary trainer for the terminal. It asks the entries of your\n"
      "vocabulary, the ones you know least first, and you type the translation.\n"
      "It keeps its files in the current directory: ZORVA.DAT (the vocabulary),\n"
      "ZVNUEVO.TXT (new lines to import), ZVLISTA.TXT (what is still to learn),\n"
      "ZVCOPIA.TXT (what you have learned) and ZVLEAME.TXT (the readme).\n";
  text += system.Screen;
  text +=
      "\n"
      "Keys:\n"
      "  Enter    check the answer\n"
      "  F1       add new vocabulary: ZVNUEVO.TXT in the editor\n"
      "  F2       import ZVNUEVO.TXT now and start a new round\n"
      "  F4       write what is still to learn to ZVLISTA.TXT and show it\n"
      "  F9       delete the entry asked\n"
      "  Esc      quit\n";
  text += system.Keys;
  text +=
      "Every command is also a label at the foot of the screen to click; the web\n"
      "address there opens in the browser.\n"
      "\n"
      "Environment:\n";
  text += system.Environment;
  text +=
      "\n"
      "Options:\n"
      "  -C DIR, --directory=DIR\n"
      "                   work in DIR as if started there\n"
      "  --import FILE... append the entries of delimited text files (tab, comma,\n"
      "                   semicolon or pipe; word, translations, optional hits 0-13;\n"
      "                   the headers of flashcard programs' exports) all or nothing\n"
      "  --export [FILE]  write the entries in study as UTF-8 text separated by tabs,\n"
      "                   to FILE or to standard output\n"
      "  --stats          show the entries by hits, those learned and the way done\n"
      "  -h, --help       show this help and exit\n"
      "  -V, --version    show the version and exit\n"
      "\n"
      "Exit status: 0 done; 1 a file refused, no vocabulary, or another Zorva in the\n"
      "folder; 2 a wrong command line or a missing DIR.\n";
  if (!system.Manual.empty()) {
    text += "\n";
    text += system.Manual;
  }
  return text;
}

int Print(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "zorva: cannot write to standard output.\n");
    return 1;
  }
  return 0;
}

// --help and --version answer on standard output, without a terminal and
// without touching any file; any other argument is ignored.
std::optional<int> AnswerArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return Print(Usage());
    if (arg == "--version" || arg == "-V") return Print(std::string(ProgramTitle) + "\n");
  }
  return std::nullopt;
}

int WrongCommandLine(const std::string& why) {
  std::fprintf(stderr, "zorva: %s\nTry 'zorva --help' for more information.\n", why.c_str());
  return 2;
}

// The uses of the command line; an error message when it is wrong.
std::optional<CommandLineUse> ReadUse(int argc, char** argv, std::string& why) {
  CommandLineUse use;
  auto setKind = [&](CommandLineUse::Kind k, std::string_view name) {
    if (use.What != CommandLineUse::Kind::Screen) {
      why = std::string(name) + " cannot be combined with --import, --export or --stats";
      return false;
    }
    use.What = k;
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-C" || arg == "--directory") {
      if (i + 1 >= argc) {
        why = std::string(arg) + " needs a folder";
        return std::nullopt;
      }
      use.Directory = argv[++i];
    } else if (arg.starts_with("--directory=")) {
      use.Directory = std::string(arg.substr(12));
    } else if (arg.starts_with("-C") && arg.size() > 2) {
      use.Directory = std::string(arg.substr(2));
    } else if (arg == "--import") {
      if (!setKind(CommandLineUse::Kind::Import, arg)) return std::nullopt;
      while (i + 1 < argc && argv[i + 1][0] != '-') use.Files.emplace_back(argv[++i]);
      if (use.Files.empty()) {
        why = "--import needs at least one file";
        return std::nullopt;
      }
    } else if (arg == "--export" || arg.starts_with("--export=")) {
      if (!setKind(CommandLineUse::Kind::Export, "--export")) return std::nullopt;
      if (arg.size() > 9) use.ExportFile = std::string(arg.substr(9));
      else if (i + 1 < argc && argv[i + 1][0] != '-') use.ExportFile = argv[++i];
    } else if (arg == "--stats") {
      if (!setKind(CommandLineUse::Kind::Stats, arg)) return std::nullopt;
    }
  }
  if (use.Directory && use.Directory->empty()) {
    why = "-C needs a folder";
    return std::nullopt;
  }
  return use;
}

}  // namespace

int main(int argc, char** argv) {
  process::Prepare();
  if (std::optional<int> answered = AnswerArguments(argc, argv)) return *answered;
  std::string why;
  const std::optional<CommandLineUse> use = ReadUse(argc, argv, why);
  if (!use) return WrongCommandLine(why);
  // Before anything is written: every use works there as if started there.
  if (use->Directory) {
    if (int err = process::ChangeDirectory(use->Directory->c_str()); err != 0) {
      const std::string reason = err == dos_error::PathNotFound   ? "no such folder"
                                 : err == dos_error::AccessDenied ? "access denied"
                                                                  : "error " + std::to_string(err);
      std::fprintf(stderr, "zorva: cannot work in %s: %s\n", use->Directory->c_str(), reason.c_str());
      return 2;
    }
  }
  // Whatever ends the program, the terminal session has been ended by the
  // time a handler runs, so that a report reaches a restored terminal.
  try {
    signals::Install();
    RequireVocabularyToItself();
    if (use->What != CommandLineUse::Kind::Screen) return RunNonInteractive(*use);
    crt::Session terminal;
    Main();
  } catch (const RuntimeError& e) {
    std::fprintf(stderr, "Runtime error %d at %s.\n", e.Code, e.Place.c_str());
    return e.Code;
  } catch (const ProgramExit& e) {
    return e.Code;
  } catch (const signals::Interrupted& e) {
    signals::EndBy(e.Signal);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "Runtime error 203 at heap.\n");
    return 203;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Runtime error 217 at %s.\n", e.what());
    return 217;
  } catch (...) {
    std::fprintf(stderr, "Runtime error 217 at unknown exception.\n");
    return 217;
  }
  return 0;
}

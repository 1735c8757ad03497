// Process entry: reads the command line, answers --help and --version, then
// brings the terminal up,
// runs the program, and on every way out puts the terminal back before
// anything is printed.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "console/front.h"
#include "frame/batch.h"
#include "frame/main.h"
#include "frame/options.h"
#include "frame/version.h"
#include "formats/deck_formats.h"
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
  // Here and below: nothing more can be told where standard error fails.
  if (holder > 0)
    static_cast<void>(
        std::fprintf(stderr, "zorva: %s is in use by another Zorva (process %ld).\n", file_names::Vocabulary, holder));
  else
    static_cast<void>(std::fprintf(stderr, "zorva: %s is in use by another Zorva.\n", file_names::Vocabulary));
  std::exit(1);
}

// The help, with what differs between systems from the platform.
std::string Usage() {
  const process::HelpLines& system = process::Help();
  std::string text =
      "Usage: zorva [-C DIR] [OPTION]...\n"
      "       zorva [-C DIR] --plain\n"
      "       zorva [-C DIR] --import FILE... [--fields=A,B] [--strict]\n"
      "       zorva [-C DIR] --export [FILE]\n"
      "       zorva [-C DIR] --stats [--svg FILE]\n"
      "\n"
      "Zorva is a vocabulary trainer for the terminal. It asks the entries of your\n"
      "vocabulary, the ones you know least first, and you type the translation.\n"
      "It keeps its files in the current directory: ZORVA.DAT (the vocabulary),\n"
      "ZVNUEVO.TXT (new lines to import), ZVLISTA.TXT (what is still to learn),\n"
      "ZVCOPIA.TXT (what you have learned), ZVDIARIO.TXT (every answer, for --stats)\n"
      "and ZVLEAME.TXT (the readme).\n";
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
      "With --plain the same drill runs as lines of text, for screen readers, dumb\n"
      "terminals and pipes: each question a line, each answer a line read. Commands\n"
      "are lines beginning with ':' (:nuevo, :reiniciar, :imprimir, :eliminar,\n"
      ":salir, :ayuda); an answer beginning with ':' is typed '::'.\n"
      "\n"
      "Environment:\n";
  text += system.Environment;
  text +=
      "\n"
      "Options:\n";
  text += options::HelpText();
  text +=
      "\n"
      "Exit status: 0 done; 1 no terminal, a deck refused, no vocabulary, or another\n"
      "Zorva in the folder; 2 a wrong command line, a missing DIR, or a deck this\n"
      "build cannot read; N a file operation that failed (Runtime error N).\n";
  if (!system.Manual.empty()) {
    text += "\n";
    text += system.Manual;
  }
  return text;
}

int Print(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    static_cast<void>(std::fputs("zorva: cannot write to standard output.\n", stderr));
    return 1;
  }
  return 0;
}

// A bad command line, --help and --version are answered here, without a
// terminal and without touching any file; otherwise the use it asks for.
std::variant<int, CommandLineUse> ReadCommandLine(int argc, char** argv) {
  const options::Parsed parsed = options::Parse(argc, argv);
  auto refuse = [](const std::string& why) {
    const std::string text = Printable(options::ErrorText(options::Parsed{{}, Printable(why)}), true);
    static_cast<void>(std::fwrite(text.data(), 1, text.size(), stderr));
    return options::UsageStatus;
  };
  if (!parsed.Error.empty()) return refuse(parsed.Error);
  // The first of --help and --version given is the one answered.
  for (const options::Given& given : parsed.Options) {
    if (given.Id == options::Option::Help) return Print(Usage());
    if (given.Id == options::Option::Version) return Print(std::string(ProgramTitle) + "\n");
  }
  CommandLineUse use;
  std::string_view chosen;
  std::string_view importOnly;  // the first option given that only --import takes
  for (const options::Given& given : parsed.Options) {
    using options::Option;
    CommandLineUse::Kind kind = CommandLineUse::Kind::Screen;
    std::string_view name;
    switch (given.Id) {
      case Option::Directory:
        // An empty name would be the current folder in some systems, an error in others.
        if (given.Value.empty()) return refuse("option '-C' needs a folder");
        use.Directory = given.Value;
        continue;
      case Option::Import:
        kind = CommandLineUse::Kind::Import, name = "--import";
        use.Files = given.Words;
        break;
      case Option::Export:
        kind = CommandLineUse::Kind::Export, name = "--export";
        if (!given.Words.empty()) use.ExportFile = given.Words.front();
        break;
      case Option::Stats:
        kind = CommandLineUse::Kind::Stats, name = "--stats";
        break;
      case Option::Plain:
        kind = CommandLineUse::Kind::Plain, name = "--plain";
        break;
      case Option::Fields:
        if (!ReadFieldChoice(given.Value, use.Fields)) return refuse("option '--fields' takes two fields, as A,B");
        importOnly = importOnly.empty() ? "--fields" : importOnly;
        continue;
      case Option::Strict:
        use.Strict = true;
        importOnly = importOnly.empty() ? "--strict" : importOnly;
        continue;
      case Option::Svg:
        if (given.Value.empty()) return refuse("option '--svg' needs a file name");
        use.SvgFile = given.Value;
        continue;
      case Option::Help:
      case Option::Version:
        continue;
    }
    if (use.What != CommandLineUse::Kind::Screen)
      return refuse(std::string("option '").append(name).append("' cannot be combined with '").append(chosen).append("'"));
    use.What = kind;
    chosen = name;
  }
  if (use.SvgFile && use.What != CommandLineUse::Kind::Stats) return refuse("option '--svg' goes with '--stats'");
  if (!importOnly.empty() && use.What != CommandLineUse::Kind::Import)
    return refuse(std::string("option '").append(importOnly).append("' goes with '--import'"));
  // A file of that name would be text, and no package a flashcard program could read.
  if (use.ExportFile && DeckFormatOf(*use.ExportFile) == DeckFormat::Package)
    return refuse("'--export' writes text or KVTML (.kvtml), not a flashcard package");
  // A build without the readers of packages and KVTML says so, and touches nothing.
  std::vector<std::string> kinds = use.Files;
  if (use.ExportFile) kinds.push_back(*use.ExportFile);
  for (const std::string& file : kinds)
    if (DeckFormatOf(file) != DeckFormat::Text && !DeckFormatsAvailable()) {
      std::string text = "zorva: " + Printable(file) + ": ";
      text.append(DeckFormatsMissing).append("\n");
      static_cast<void>(std::fwrite(text.data(), 1, text.size(), stderr));
      return options::UsageStatus;
    }
  return use;
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever ends the program, the terminal session has been ended by the
  // time a handler runs, so that a report reaches a restored terminal. The
  // command line is read inside too: memory can run out there as anywhere.
  try {
    process::Prepare();
    std::variant<int, CommandLineUse> read = ReadCommandLine(argc, argv);
    if (const int* answered = std::get_if<int>(&read)) return *answered;
    const CommandLineUse* use = &std::get<CommandLineUse>(read);
    // Before anything is written: every use works there as if started there.
    if (use->Directory) {
      if (int err = process::ChangeDirectory(use->Directory->c_str()); err != 0) {
        const std::string reason = err == dos_error::PathNotFound || err == dos_error::FileNotFound ? "no such folder"
                                   : err == dos_error::AccessDenied                                ? "access denied"
                                                                   : "error " + std::to_string(err);
        static_cast<void>(
            std::fprintf(stderr, "zorva: cannot work in %s: %s\n", Printable(*use->Directory).c_str(), reason.c_str()));
        return 2;
      }
    }
    signals::Install();
    RequireVocabularyToItself();
    if (use->What == CommandLineUse::Kind::Plain) {
      // The same program on lines of text: no terminal is set up at all.
      UseFront(PlainFront());
      Main();
      return 0;
    }
    if (use->What != CommandLineUse::Kind::Screen) return RunNonInteractive(*use);
    crt::Session terminal;
    Main();
  } catch (const RuntimeError& e) {
    static_cast<void>(std::fprintf(stderr, "Runtime error %d at %s.\n", e.Code, e.Place.c_str()));
    return e.Code;
  } catch (const ProgramExit& e) {
    return e.Code;
  } catch (const signals::Interrupted& e) {
    signals::EndBy(e.Signal);
  } catch (const std::bad_alloc&) {
    static_cast<void>(std::fputs("Runtime error 203 at heap.\n", stderr));
    return 203;
  } catch (const std::exception& e) {
    static_cast<void>(std::fprintf(stderr, "Runtime error 217 at %s.\n", e.what()));
    return 217;
  } catch (...) {
    static_cast<void>(std::fputs("Runtime error 217 at unknown exception.\n", stderr));
    return 217;
  }
  return 0;
}

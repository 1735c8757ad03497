// Standard input and output as lines of text, for the drill without a
// screen: no terminal is set up, the terminal (if any) keeps its own line
// editing and echo, and either side may be a pipe or a file.
#pragma once

#include <string>
#include <string_view>

namespace lines {

// How the text is to be written and is read.
enum class Encoding { Utf8, Ascii };

// Takes the locale from the environment, once, before any other call here.
void Start();
// UTF-8 where the locale's character set is UTF-8 (on Windows always: the
// console is written in UTF-16, a redirection in UTF-8), else ASCII.
Encoding OutputEncoding();

// True when standard input and output are both a terminal, on which a
// child program (the editor) can be run.
bool OnTerminal();

// Reads one line, without its line end (LF, or CR LF); false at the end of
// the input, with what came before a last line end-less. An ending signal
// while it waits throws signals::Interrupted; a read the system refuses
// ends as a run-time error.
bool ReadLine(std::string& bytes);

// For the back ends: appends what standard input has now, waiting for it;
// false at its end. Each system has its own.
bool ReadMore(std::string& into);

// Writes bytes to standard output at once; to standard error for Error.
// A refused write ends as a run-time error.
void Write(std::string_view bytes);
void Error(std::string_view bytes);

}  // namespace lines

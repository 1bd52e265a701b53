// The console or terminal the program was started from, for --help, --version and the
// message about an unknown option; a GUI program reaches it as well.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"

namespace kanalkit {

enum class ConsoleStream { Output, Error };

// Writes UTF-8 text (a report, the usage, a message; lines end in "\n") to standard output or
// error. On POSIX the bytes as they are. On Windows a console window gets it through the
// console's wide text calls, so that every letter shows right whatever its code page; a pipe
// (more, find) gets it in the console's output code page, which the program on the other side
// reads; a file gets UTF-8. Pipes and files get CR LF line ends there. Fails with the error
// number of a write that failed.
SystemResult WriteReport(ConsoleStream stream, std::string_view utf8);
// The same, for a program that has nothing to do about a failed write.
void PrintToConsole(ConsoleStream stream, std::string_view utf8);

// Standard output and error as plain byte streams: the C runtime turns no "\n" into CR LF
// behind WriteReport's back.
void UseBinaryStandardStreams();

// The program's arguments after its name, in the form the file functions take a path: as given
// on POSIX; on Windows in UTF-8 from the wide command line, so that a file name with letters
// outside the ANSI code page arrives whole.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace kanalkit

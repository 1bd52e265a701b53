// The console or terminal the program was started from, for --help, --version and the
// message about an unknown option; a GUI program reaches it as well.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kanalkit {

enum class ConsoleStream { Output, Error };

// Writes UTF-8 text to the stream: where that is a console, in the console's code page; a file
// or pipe it was redirected to gets the bytes of that code page as well (UTF-8 on POSIX).
void PrintToConsole(ConsoleStream stream, std::string_view utf8);

// Writes a tool's report (UTF-8) to standard output or error. A console window gets it through
// the console's wide text calls, so that every letter shows right whatever its code page; a
// file or pipe it was redirected to gets the UTF-8 bytes, as a POSIX terminal does. 0, or the
// error number of a write that failed.
int WriteReport(ConsoleStream stream, std::string_view utf8);

// Standard output and error as plain byte streams: "\n" goes out as it is, never as CR LF, so
// that a tool's report (kanalkit-table's) is the same bytes on every system.
void UseBinaryStandardStreams();

// The program's arguments after its name, in the form the file functions take a path: as given
// on POSIX; on Windows in UTF-8 from the wide command line, so that a file name with letters
// outside the ANSI code page arrives whole.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace kanalkit

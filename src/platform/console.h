// The console or terminal the program was started from, for --help, --version and the
// message about an unknown option; a GUI program reaches it as well.
#pragma once

#include <string_view>

namespace kanalkit {

enum class ConsoleStream { Output, Error };

// Writes UTF-8 text to the stream: where that is a console, in the console's code page; a file
// or pipe it was redirected to gets the bytes of that code page as well (UTF-8 on POSIX).
void PrintToConsole(ConsoleStream stream, std::string_view utf8);

// Standard output and error as plain byte streams: "\n" goes out as it is, never as CR LF, so
// that a tool's report (kanalkit-table's) is the same bytes on every system.
void UseBinaryStandardStreams();

}  // namespace kanalkit

// The console or terminal the program was started from, for --help, --version and the
// message about an unknown option; a GUI program reaches it as well.
#pragma once

#include <string_view>

namespace kanalkit {

enum class ConsoleStream { Output, Error };

// Writes UTF-8 text to the stream: where that is a console, in the console's code page; a file
// or pipe it was redirected to gets the bytes of that code page as well (UTF-8 on POSIX).
void PrintToConsole(ConsoleStream stream, std::string_view utf8);

}  // namespace kanalkit

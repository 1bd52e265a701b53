// Text for the terminal the program was started from: the bytes as they are (UTF-8).
#include "platform/console.h"

#include <cstdio>

namespace kanalkit {

bool PrintToConsole(ConsoleStream stream, std::string_view utf8) {
  std::FILE* file = stream == ConsoleStream::Error ? stderr : stdout;
  const bool written = std::fwrite(utf8.data(), 1, utf8.size(), file) == utf8.size();
  return std::fflush(file) == 0 && written;
}

void UseBinaryStandardStreams() {}  // POSIX streams never translate line ends

}  // namespace kanalkit

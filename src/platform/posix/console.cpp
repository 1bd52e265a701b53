// Text for the terminal the program was started from: the bytes as they are (UTF-8).
#include "platform/console.h"

#include <cerrno>
#include <cstdio>

namespace kanalkit {

void PrintToConsole(ConsoleStream stream, std::string_view utf8) {
  std::FILE* file = stream == ConsoleStream::Error ? stderr : stdout;
  std::fwrite(utf8.data(), 1, utf8.size(), file);
  std::fflush(file);
}

SystemResult WriteReport(ConsoleStream stream, std::string_view utf8) {
  std::FILE* file = stream == ConsoleStream::Error ? stderr : stdout;
  errno = 0;
  if (std::fwrite(utf8.data(), 1, utf8.size(), file) != utf8.size())
    return Failed(errno ? errno : EIO);
  return {};
}

void UseBinaryStandardStreams() {}  // POSIX streams never translate line ends

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

}  // namespace kanalkit

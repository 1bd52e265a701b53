// The console of a GUI program on Windows: it has none of its own, so it attaches to the
// console of the program it was started from (cmd, PowerShell) when there is one. Text to a
// console goes through WriteConsoleW (right in any code page); text to a redirected file or
// pipe in the console's output code page, or the ANSI code page without a console, except a
// tool's report, which is UTF-8 there as on every system.
#include "platform/console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h:
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/windows/wide_text.h"

namespace kanalkit {

namespace {

bool AttachedToParent() {
  static const bool attached =
      GetConsoleWindow() != nullptr || AttachConsole(ATTACH_PARENT_PROCESS) != 0;
  return attached;
}

}  // namespace

void PrintToConsole(ConsoleStream stream, std::string_view utf8) {
  const bool console = AttachedToParent();
  HANDLE handle =
      GetStdHandle(stream == ConsoleStream::Error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  const std::wstring wide = Wide(utf8);
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(handle, &mode)) {
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  const std::string bytes = InCodePage(wide, console ? GetConsoleOutputCP() : GetACP());
  WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

int WriteReport(ConsoleStream stream, std::string_view utf8) {
  std::FILE* file = stream == ConsoleStream::Error ? stderr : stdout;
  HANDLE handle =
      GetStdHandle(stream == ConsoleStream::Error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
    errno = 0;
    if (std::fwrite(utf8.data(), 1, utf8.size(), file) != utf8.size()) return errno ? errno : EIO;
    return 0;
  }
  std::fflush(file);  // what the C runtime still holds goes out first
  const std::wstring wide = Wide(utf8);
  // In pieces: a console takes only so much at once; a pair of surrogates stays together.
  constexpr std::size_t Piece = 8192;
  for (std::size_t at = 0; at < wide.size();) {
    std::size_t count = std::min(Piece, wide.size() - at);
    if (at + count < wide.size() && IS_HIGH_SURROGATE(wide[at + count - 1])) --count;
    DWORD written = 0;
    if (!WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(count), &written, nullptr) ||
        written == 0) {
      return EIO;
    }
    at += written;
  }
  return 0;
}

void UseBinaryStandardStreams() {
  // The C runtime opens them in text mode, which writes every "\n" as CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wide == nullptr || count != argc) {
    // Not the command line the C runtime split: take its arguments as they are.
    if (wide != nullptr) LocalFree(wide);
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
  }
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace kanalkit

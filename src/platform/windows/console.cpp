// The console of a GUI program on Windows: it has none of its own, so it attaches to the
// console of the program it was started from (cmd, PowerShell) when there is one. Text to a
// console goes through WriteConsoleW (right in any code page); text to a pipe (more, find) in
// the console's output code page, which the program on the other side reads; text to a file in
// UTF-8. Pipes and files get CR LF line ends, as Windows text has.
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

// What a console of this system shows: the console's own output code page (850 on a German
// Windows), without one the OEM code page a new console would have.
UINT ConsoleCodePage() {
  const UINT page = AttachedToParent() ? GetConsoleOutputCP() : 0;
  return page != 0 ? page : GetOEMCP();
}

// Every line end as CR LF; a CR LF already there stays one.
std::string WithCrLf(std::string_view text) {
  std::string lines;
  lines.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) lines += '\r';
    lines += text[i];
  }
  return lines;
}

int ErrorNumberOf(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    default:
      return EIO;
  }
}

}  // namespace

void PrintToConsole(ConsoleStream stream, std::string_view utf8) {
  (void)WriteReport(stream, utf8);
}

SystemResult WriteReport(ConsoleStream stream, std::string_view utf8) {
  AttachedToParent();  // a GUI program writes to the console of the prompt it came from
  std::FILE* file = stream == ConsoleStream::Error ? stderr : stdout;
  std::fflush(file);  // what the C runtime still holds goes out first
  HANDLE handle =
      GetStdHandle(stream == ConsoleStream::Error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return {};  // nowhere to write
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) {
    const std::string bytes =
        WithCrLf(GetFileType(handle) == FILE_TYPE_PIPE ? InCodePage(Wide(utf8), ConsoleCodePage())
                                                       : std::string(utf8));
    for (std::size_t at = 0; at < bytes.size();) {
      DWORD written = 0;
      const DWORD count = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1 << 20));
      if (!WriteFile(handle, bytes.data() + at, count, &written, nullptr) || written == 0)
        return Failed(ErrorNumberOf(GetLastError()));
      at += written;
    }
    return {};
  }
  const std::wstring wide = Wide(utf8);
  // In pieces: a console takes only so much at once; a pair of surrogates stays together.
  constexpr std::size_t Piece = 8192;
  for (std::size_t at = 0; at < wide.size();) {
    std::size_t count = std::min(Piece, wide.size() - at);
    if (at + count < wide.size() && IS_HIGH_SURROGATE(wide[at + count - 1])) --count;
    DWORD written = 0;
    if (!WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(count), &written, nullptr) ||
        written == 0) {
      return Failed(EIO);
    }
    at += written;
  }
  return {};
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

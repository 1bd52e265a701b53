// The console of a GUI program on Windows: it has none of its own, so it attaches to the
// console of the program it was started from (cmd, PowerShell) when there is one. Text to a
// console goes through WriteConsoleW (right in any code page); text to a redirected file or
// pipe in the console's output code page, or the ANSI code page without a console.
#include "platform/console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h:
#include <shellapi.h>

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

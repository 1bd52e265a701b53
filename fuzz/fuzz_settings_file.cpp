// The settings file reader over arbitrary bytes as KANALKIT.INI: it must never crash, and the
// settings it leaves must be ones the rest of the program can use.
#include <chrono>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "shell/settings.h"

namespace {

using namespace kanalkit;

// The first line as the reader must see it: up to the first line end (CR LF, LF, or a CR
// alone; a Ctrl+Z as the file's last byte ends the file), of a longer line its first 255 bytes,
// blanks around it removed.
bool FirstLineIsOurs(std::string_view bytes) {
  if (!bytes.empty() && bytes.back() == '\x1A') bytes.remove_suffix(1);
  std::string_view line = bytes.substr(0, bytes.find_first_of("\r\n")).substr(0, 255);
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  return line == SettingsFileName;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::EnterPrivateFolder();
  fakes::FakeClock clock;
  fakes::FakeWindow window;
  fuzz::WriteInput(SettingsFileName, data, size);
  Settings settings;
  LoadSettings(settings, window, clock);

  // The speed is one of the three by its type; the port's number is checked.
  fuzz::Require(ComPort::Valid(settings.port.Number()), "port outside 1 to 5",
                std::to_string(settings.port.Number()));
  fuzz::Require(!settings.changed, "reading the file counted as a menu change");
  fuzz::Require(settings.Port().speed == settings.speed, "the port speed is not the setting");

  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!FirstLineIsOurs(bytes)) {
    // A foreign file gives nothing: no setting, no line, no message.
    fuzz::Require(!settings.portChosen && !settings.speedChosen, "a foreign file set a choice");
    fuzz::Require(window.lines.empty() && window.messages.empty(), "a foreign file was shown");
  }
  for (const std::string& message : window.messages) {
    fuzz::Require(message == "COM: 1...5 !", "unexpected message", message);
  }
  // The lines shown for about a second, then cleared.
  fuzz::Require(clock.waited == std::chrono::milliseconds(ShowSettingsWait).count(),
                "the wait is not ShowSettingsWait");
  fuzz::Require(window.clears == 1 && window.current.empty(), "the window was not cleared");
  return 0;
}

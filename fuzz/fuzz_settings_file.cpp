// The settings file reader over arbitrary bytes as KANALKIT.INI: it must never crash, and the
// state it leaves must be one the rest of the program can use.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "shell/program_state.h"
#include "shell/settings_file.h"

namespace {

using namespace kanalkit;

struct Fakes {
  fakes::FakeClock clock;
  fakes::FakeWindow window;
  fakes::FakeRadio radio{clock};
  fakes::FakeProcess process;
} fakesInUse;

// The first line as the reader must see it: up to the line feed, CR before it dropped, blanks
// around it removed.
bool FirstLineIsOurs(std::string_view bytes) {
  std::string_view line = bytes.substr(0, bytes.find('\n'));
  if (bytes.find('\n') != std::string_view::npos && !line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  return line == SettingsFileName;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::EnterPrivateFolder();
  fakes::InstallFakes(fakesInUse.window, fakesInUse.clock, fakesInUse.radio, fakesInUse.process);
  fuzz::WriteInput(SettingsFileName, data, size);
  try {
    LoadSettings();
  } catch (const fakes::ProgramEnded&) {
    fuzz::Violation("reading the settings ended the program");
  }

  const ProgramState& state = State();
  fuzz::Require(state.PortNumber >= 1 && state.PortNumber <= 5, "PortNumber outside 1 to 5",
                std::to_string(state.PortNumber));
  fuzz::Require(state.CatSpeed == "4800" || state.CatSpeed == "9600" || state.CatSpeed == "38400",
                "CatSpeed not one of the three", state.CatSpeed);
  fuzz::Require(!state.SettingsChanged, "reading the file counted as a menu change");

  const fakes::FakeWindow& window = fakesInUse.window;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!FirstLineIsOurs(bytes)) {
    // A foreign file gives nothing: no setting, no line, no message.
    fuzz::Require(!state.PortChosen && !state.SpeedChosen, "a foreign file set a choice");
    fuzz::Require(window.lines.empty() && window.messages.empty(), "a foreign file was shown");
  }
  for (const std::string& message : window.messages) {
    fuzz::Require(message == "COM: 1...5 !", "unexpected message", message);
  }
  // The lines shown for about a second, then cleared.
  fuzz::Require(fakesInUse.clock.waited == 990, "the wait is not 990 ms");
  fuzz::Require(window.clears == 1 && window.current.empty(), "the window was not cleared");
  return 0;
}

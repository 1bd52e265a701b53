// A whole upload of an arbitrary table: the input is the table file the dialog returns, and the
// radio checks every frame (frame_checker.h). The upload must end, leave no row half sent, and
// write nothing the checker refuses.
#include <cstdint>
#include <filesystem>

#include "frame_checker.h"
#include "fuzz_support.h"
#include "link/serial_port.h"
#include "shell/program_state.h"
#include "upload/channel_upload.h"

namespace {

using namespace kanalkit;

struct Fakes {
  fakes::FakeClock clock;
  fakes::FakeWindow window;
  fuzz::FrameCheckingRadio radio{clock};
  fakes::FakeProcess process;
} fakesInUse;

// A radio full of other data, the same for every input so that findings reproduce.
void FillMemory(fakes::FakeRadio& radio) {
  std::uint32_t x = 857;
  for (std::uint8_t& byte : radio.memory) {
    x = x * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(x >> 24);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::EnterPrivateFolder();
  fakes::InstallFakes(fakesInUse.window, fakesInUse.clock, fakesInUse.radio, fakesInUse.process);
  FillMemory(fakesInUse.radio);
  fakesInUse.radio.StartRun();
  State().PortNumber = 1;
  State().CatSpeed = "9600";
  State().PortChosen = State().SpeedChosen = true;
  static const std::string settings = "KANALKIT.INI\r\nCOM:1\r\nCAT:9600\r\n";
  fuzz::WriteInput(SettingsFileName, reinterpret_cast<const unsigned char*>(settings.data()),
                   settings.size());
  fuzz::WriteInput("FT_FUZZ.CSV", data, size);
  fakesInUse.window.fileToSelect = (std::filesystem::current_path() / "FT_FUZZ.CSV").string();

  try {
    SendAllChannels();
  } catch (const fakes::ProgramEnded& ended) {
    fuzz::Require(ended.code == 0, "the program ended with a code other than 0");
  }
  fakesInUse.radio.FinishRun();
  return 0;
}

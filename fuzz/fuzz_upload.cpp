// A whole upload of an arbitrary table, chosen in the menu as the user does, in the normal and
// in the fast mode: the input is the table file the dialog returns, and the radio checks every
// frame (frame_checker.h). The upload must end with status 0 or 1, leave no row half sent,
// write nothing the checker refuses, and both modes must leave the same memory image.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "frame_checker.h"
#include "fuzz_support.h"
#include "shell/menus.h"
#include "shell/program.h"
#include "shell/settings.h"

namespace {

using namespace kanalkit;

using Image = std::array<std::uint8_t, 65536>;

// A radio full of other data, the same for every input so that findings reproduce.
const Image& StartImage() {
  static const Image image = [] {
    Image bytes{};
    std::uint32_t x = 857;
    for (std::uint8_t& byte : bytes) {
      x = x * 1664525u + 1013904223u;
      byte = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
  }();
  return image;
}

// The window keeps only the message boxes: every line and status text the upload shows would
// otherwise be kept, an allocation each, for nothing the checks look at.
class QuietWindow : public fakes::FakeWindow {
 public:
  void WriteText(std::string_view) override {}
  void EndLine() override {}
  void SetStatus(std::string_view) override {}
};

int SendSlot() {
  for (std::size_t i = 0; i < MenuTable.size(); ++i) {
    if (MenuTable[i].action == MenuAction::Send) return static_cast<int>(i);
  }
  fuzz::Violation("the menus have no send item");
}

// One upload in the given mode; the radio's memory afterwards.
std::unique_ptr<Image> Upload(bool fast) {
  fakes::FakeClock clock;
  QuietWindow window;
  auto radio = std::make_unique<fuzz::FrameCheckingRadio>(clock);
  fakes::FakeProcess process;
  radio->memory = StartImage();
  radio->StartRun(fast);
  window.fileToSelect = (std::filesystem::current_path() / "FT_FUZZ.CSV").string();

  Program program(Platform{&window, &clock, radio.get(), &process, nullptr}, ProgramOptions{fast});
  program.settings().portChosen = program.settings().speedChosen = true;
  program.settings().speed = CatSpeed::Baud9600;
  int code = -1;
  try {
    program.OnMenuChoice(SendSlot());
  } catch (const fakes::ProgramEnded& ended) {
    code = ended.code;
  }
  fuzz::Require(code == ExitDone || code == ExitIncomplete, "the upload did not end with 0 or 1",
                std::to_string(code));
  bool refused = false;
  for (const std::string& message : window.messages) {
    fuzz::Require(message.rfind("798", 0) != 0, "a radio that always answers timed out");
    if (message.find(" der Tabelle nicht gesendet:") != std::string::npos) refused = true;
  }
  fuzz::Require((code == ExitIncomplete) == refused,
                "the exit code does not say rows were refused");
  radio->FinishRun();
  if (const int a = fuzz::FirstChangeOutsideChannelMemory(StartImage(), radio->memory); a >= 0) {
    fuzz::Violation("a byte outside channel memory changed", std::to_string(a));
  }
  return std::make_unique<Image>(radio->memory);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::EnterPrivateFolder();
  // The upload never writes the settings file when nothing was changed: once is enough.
  static const bool settingsWritten = [] {
    const std::string settings = "KANALKIT.INI\r\nCOM:1\r\nCAT:9600\r\n";
    fuzz::WriteInput(SettingsFileName, reinterpret_cast<const unsigned char*>(settings.data()),
                     settings.size());
    return true;
  }();
  (void)settingsWritten;
  fuzz::WriteInput("FT_FUZZ.CSV", data, size);
  const std::unique_ptr<Image> normal = Upload(false);
  const std::unique_ptr<Image> fast = Upload(true);
  fuzz::Require(*normal == *fast, "the two modes leave different images");
  return 0;
}

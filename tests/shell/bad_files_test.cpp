// Files a user may leave in the working folder by mistake: a settings file of garbage or with a
// huge line, and a folder where the program's files cannot be written.

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "codec/record_layout.h"
#include "fakes/fake_fixture.h"
#include "fakes/program_runs.h"
#include "fakes/system_files.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "table/table_format.h"

namespace kanalkit {
namespace {

constexpr std::size_t TenMegabytes = 10u << 20;
constexpr int ReadSlot = 15;

using BadFilesTest = fakes::FakesTest;

TEST_F(BadFilesTest, SettingsFilesOfGarbageOrWithHugeLinesLeaveAUsableState) {
  std::mt19937 random(857);
  std::string garbage(4096, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  const std::string huge(TenMegabytes, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    bool portChosen;
    int port;
    bool speedChosen;
    const char* speed;
  } const cases[] = {
      {"binary garbage", garbage, false, 1, false, "4800"},
      {"our first line, then garbage", "KANALKIT.INI\r\n" + garbage, false, 1, false, "4800"},
      {"a 10 MB port line is no port, and the line after it is read",
       "KANALKIT.INI\r\nCOM:" + std::string(250, '0') + "3" + huge + "\r\nCAT:9600\r\n", false, 1,
       true, "9600"},
      {"a 10 MB speed line", "KANALKIT.INI\r\nCOM:2\r\nCAT:" + huge + "\r\n", true, 2, false,
       "4800"},
      {"a 10 MB first line without a line end", huge, false, 1, false, "4800"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    fakes::WriteFile(SettingsFileName, c.bytes);
    Settings settings;
    EXPECT_FALSE(EndsProgram([&] { LoadSettings(settings, window, clock); }));
    EXPECT_EQ(settings.portChosen, c.portChosen);
    EXPECT_EQ(settings.port.Number(), c.port);
    EXPECT_EQ(settings.speedChosen, c.speedChosen);
    EXPECT_EQ(std::to_string(BaudRate(settings.speed)), c.speed);
    for (const std::string& message : window.messages) EXPECT_EQ(message, "COM: 1...5 !");
    EXPECT_EQ(clock.waited, std::chrono::milliseconds(ShowSettingsWait).count());
    EXPECT_EQ(window.clears, 1);
  }
}

// Root writes through folder permissions, so an unwritable folder is simulated: the file's name
// taken by a link to /dev/full (every write fails as on a full disk), by a folder, or a file
// size limit reached in the middle of the table.
TEST_F(BadFilesTest, UnwritableWorkingFolderForTheReadoutAndTheSettings) {
  struct Case {
    const char* what;
    bool (*prepare)();  // false where this system cannot make the case
    bool someRowsWritten;
  } const cases[] = {
      {"folders named like the settings and the table",
       [] {
         return std::filesystem::create_directory(SettingsFileName) &&
                std::filesystem::create_directory("KANALKIT.CSV");
       },
       false},
      {"the disk fills after a few rows", [] { return fakes::LimitFileSize(1000); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    for (int n = 1; n <= 30; ++n) radio.memory[UsedBitAt(n).Value()] = 0xFF;
    Program program(fakes.Get(), {});
    program.settings().portChosen = program.settings().speedChosen = program.settings().changed =
        true;
    program.settings().speed = CatSpeed::Baud9600;
    if (!c.prepare()) {
      std::printf("left out: %s (%s)\n", c.what, fakes::MissingOnThisSystem().c_str());
      continue;
    }
    const bool ended = fakes::ChoiceEnds(program, ReadSlot, ExitIncomplete);
    fakes::LiftFileSizeLimit();

    EXPECT_TRUE(ended);
    ASSERT_FALSE(window.messages.empty());
    EXPECT_NE(window.messages.back().find("KANALKIT.CSV"), std::string::npos);
    EXPECT_EQ(window.messageIcons.back(), MessageIcon::Stop);
    EXPECT_FALSE(radio.isOpen);  // the end sequence ran
    if (c.someRowsWritten) {
      // The readout stops at the row that could not be written: no reads for later channels.
      EXPECT_GT(radio.frames.size(), 0u);
      EXPECT_LT(radio.frames.size(), 30u * 29u);
      const std::string table = fakes::ReadFile("KANALKIT.CSV");
      EXPECT_EQ(table.substr(0, std::string(TableHeader).size()), TableHeader);
      EXPECT_LE(table.size(), 1000u);
    } else {
      EXPECT_TRUE(radio.frames.empty());
    }
  }
}

}  // namespace
}  // namespace kanalkit

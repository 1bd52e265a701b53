// The time left in the status line and the bar beside it, against the time the whole transfer
// really took on the demo radio (virtual time): the demo's channels, a radio with every channel
// in use and the two real memories, both modes; a readout without and with an earlier readout's
// table, a send of that table unchanged, changed and of another radio's table, the record file's
// restore, the image backup and its restore.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codec/channel.h"
#include "demo/demo_radio.h"
#include "fakes/fake_fixture.h"
#include "fakes/program_runs.h"
#include "radio/demo_image.h"
#include "shell/menus.h"
#include "shell/program.h"
#include "table/record_file.h"
#include "table/table_format.h"

namespace kanalkit {
namespace {

// A window that notes when each status text and bar fill came.
class TimedWindow : public fakes::FakeWindow {
 public:
  explicit TimedWindow(fakes::FakeClock& clock) : clock_(clock) {}
  void SetStatus(std::string_view text) override {
    FakeWindow::SetStatus(text);
    shown.push_back({clock_.now, std::string(text), progress.empty() ? -1 : progress.back()});
  }
  void SetProgress(int permille) override {
    FakeWindow::SetProgress(permille);
    if (!shown.empty()) shown.back().permille = permille;
  }

  struct Shown {
    std::int64_t ms;
    std::string text;
    int permille;
  };
  std::vector<Shown> shown;

 private:
  fakes::FakeClock& clock_;
};

// The demo radio, noting when the transfer's first command went out.
class TimedRadio final : public SerialDevice {
 public:
  explicit TimedRadio(fakes::FakeClock& clock) : clock_(clock), radio_(clock) {}
  bool Open(ComPort port, const LineSettings& settings) override {
    return radio_.Open(port, settings);
  }
  void Close() override { radio_.Close(); }
  void Write(std::string_view bytes) override {
    if (firstCommandMs < 0) firstCommandMs = clock_.now;
    radio_.Write(bytes);
  }
  int ReadByte(unsigned char& byte) override { return radio_.ReadByte(byte); }
  void WaitForInput(int32_t ms) override { radio_.WaitForInput(ms); }

  std::int64_t firstCommandMs = -1;

 private:
  fakes::FakeClock& clock_;
  DemoRadio radio_;
};

// The seconds a status text says are left, and whether it says them as an upper bound.
struct Said {
  double seconds = -1;
  bool atMost = false;
};

Said SaidIn(const std::string& text) {
  Said said;
  for (const auto& [words, atMost] : {std::pair{"noch etwa ", false}, {"noch höchstens ", true}}) {
    const std::size_t at = text.find(words);
    int minutes = 0, seconds = 0;
    if (at != std::string::npos && std::sscanf(text.c_str() + at + std::string(words).size(),
                                               "%d:%d", &minutes, &seconds) == 2) {
      said = {minutes * 60.0 + seconds, atMost};
    }
  }
  return said;
}

// A table of every channel, M and P, with a name.
std::string FullTable() {
  std::string table = "m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\n";
  for (int n = 1; n <= ChannelCount; ++n) {
    char row[80];
    std::snprintf(row, sizeof row, "%c; ;%03d;FM ;%8d;        ;   ;KANAL%03d;*\r\n",
                  n <= 200 ? 'M' : 'P', n, 14400000 + 2500 * n, n);
    table += row;
  }
  return table;
}

// The whole demo radio in use: the full table.
void MakeFullRadio() {
  StringSource source{FullTable()};
  auto image = std::make_unique<sim::MemoryImage>();
  std::string error;
  ASSERT_TRUE(MakeDemoImage(source, "full", *image, error)) << error;
  ASSERT_TRUE(sim::SaveImage(DemoImageName, *image, error)) << error;
}

const std::string RealMemory = std::string(KANALKIT_TEST_DATA) + "/real-memory/";

// The radios: the demo's memory (made by the demo radio when it finds none), every channel in
// use, the real European memory (21 channels in use) and the real US one (189).
struct Memory {
  const char* name;
  std::function<void()> make;
};
const std::vector<Memory>& Memories() {
  static const std::vector<Memory> memories{
      {"demo channels", [] {}},
      {"all channels", [] { MakeFullRadio(); }},
      {"real EU memory",
       [] { std::filesystem::copy_file(RealMemory + "ft857-eu-allrecs.eeprom", DemoImageName); }},
      {"real US memory",
       [] { std::filesystem::copy_file(RealMemory + "ft857-us-allrecs.eeprom", DemoImageName); }},
  };
  return memories;
}

// The table of the last readout, changed as an owner edits one: a channel in use in three is
// renamed, one in eleven moves to another frequency, one in seven is cleared, and one empty
// channel in four gets a new row.
void ChangeTable() {
  const std::string table = fakes::ReadFile(TableFileName);
  std::string changed;
  std::size_t at = 0;
  const ColumnLayout& name = LayoutOf(Column::Name);
  const ColumnLayout& frequency = LayoutOf(Column::Frequency);
  for (int line = 0; at < table.size(); ++line) {
    const std::size_t end = table.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    std::string row = table.substr(at, end - at);
    at = end + 2;
    const int n = line;
    if (n >= 2 && n <= ChannelCount) {
      const bool inUse = row[frequency.start] != ' ';
      if (inUse && n % 7 == 1) {
        row = ComposeChannelRow(n, nullptr);
      } else if (inUse && n % 11 == 0) {
        row.replace(frequency.start, frequency.width, "14555000");
      } else if (inUse && n % 3 == 0) {
        row.replace(name.start, name.width, "NEU     ");
      } else if (!inUse && n % 4 == 0) {
        Channel channel;
        channel.frequency = 43300000 + 2500 * n;
        channel.name = "FRISCH";
        channel.nameMark = true;
        row = ComposeChannelRow(n, &channel);
      }
    }
    changed += row + "\r\n";
  }
  fakes::WriteFile(TableFileName, changed);
}

class TimeLeftTest : public fakes::FakesTest {
 protected:
  // Runs one menu action of a program on the demo radio and checks every status line shown
  // from a tenth of the transfer's time on against the time that was really left, to the
  // second the line shows: within a factor of one and a half either way, "höchstens" only for
  // what is an upper bound, and the bar within 0.15 of the share of the time gone, never going
  // back.
  void Run(MenuAction action, ProgramOptions options) {
    TimedWindow timed(clock);
    TimedRadio demo(clock);
    Platform platform = fakes.Get();
    platform.window = &timed;
    platform.serial = &demo;
    options.demo = true;
    Program program(platform, options);
    program.settings().portChosen = program.settings().speedChosen = true;
    program.settings().speed = CatSpeed::Baud9600;
    timed.fileToSelect = (workDir / TableFileName).string();
    ASSERT_TRUE(fakes::ChoiceEnds(program, MenuSlotOf(action, 0), ExitDone));
    ASSERT_GE(demo.firstCommandMs, 0);

    const auto& shown = timed.shown;
    ASSERT_GE(shown.size(), 5u);
    ASSERT_EQ(shown.back().text, "");  // the end of the transfer
    const std::int64_t start = demo.firstCommandMs, end = shown.back().ms;
    const bool print = std::getenv("KANALKIT_TIME_LEFT") != nullptr;
    if (print) std::printf("%.1f s\n", double(end - start) / 1000.0);
    int lastPermille = 0;
    auto failures = [] {
      return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    };
    const int failedBefore = failures();
    for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
      const auto& s = shown[i];
      const double real = double(end - s.ms) / 1000.0;
      const double done = double(s.ms - start) / double(end - start);
      const Said said = SaidIn(s.text);
      if (print) {
        std::printf("%5.3f %4d %7.1f  %s\n", done, s.permille, real, s.text.c_str());
      }
      // Only the first status that fails is told, with all that is wrong with it.
      if (failures() > failedBefore) break;
      SCOPED_TRACE("at " + std::to_string(done) + ": \"" + s.text + "\", bar " +
                   std::to_string(s.permille) + ", " + std::to_string(real) + " s really left");
      EXPECT_GE(s.permille, lastPermille);
      EXPECT_LE(s.permille, 1000);
      lastPermille = s.permille;
      // Nothing but an upper bound is said as one, at any time.
      if (said.atMost) {
        EXPECT_GE(said.seconds + 0.5, real);
      }
      if (done >= 0.1) {
        ASSERT_GE(said.seconds, 0);
        EXPECT_GE(said.seconds + 0.5, real / 1.5);
        EXPECT_LE(said.seconds - 0.5, real * 1.5);
        EXPECT_NEAR(s.permille / 1000.0, done, 0.15);
      }
    }
  }
};

TEST_F(TimeLeftTest, AReadoutIsHonestFromTheStart) {
  for (const Memory& memory : Memories()) {
    for (const bool fast : {false, true}) {
      SCOPED_TRACE(std::string(memory.name) + (fast ? ", fast" : ""));
      Fresh();
      memory.make();
      {
        // No earlier table: the map, read first, tells the work to come.
        SCOPED_TRACE("first readout");
        Run(MenuAction::Read, {.fast = fast});
      }
      {
        SCOPED_TRACE("with the first readout's table");
        Run(MenuAction::Read, {.fast = fast});
      }
    }
  }
}

TEST_F(TimeLeftTest, ASendIsHonestFromTheStart) {
  for (const Memory& memory : Memories()) {
    for (const bool fast : {false, true}) {
      SCOPED_TRACE(std::string(memory.name) + (fast ? ", fast" : ""));
      Fresh();
      memory.make();
      // The table a readout of the radio leaves: its rows in channel order, the empty ones too.
      Run(MenuAction::Read, {.fast = fast});
      {
        SCOPED_TRACE("the table as read");
        Run(MenuAction::Send, {.fast = fast});
      }
      {
        SCOPED_TRACE("every row written whole");
        Run(MenuAction::Send, {.fast = fast, .writeEveryRow = true});
      }
      {
        SCOPED_TRACE("a changed table");
        ChangeTable();
        Run(MenuAction::Send, {.fast = fast});
      }
      {
        SCOPED_TRACE("the record file of the readout");
        Run(MenuAction::Send, {.fast = fast, .restore = RecordFileName});
      }
      {
        // Every channel in use at another frequency: written whole, not edited in place.
        SCOPED_TRACE("another radio's table");
        fakes::WriteFile(TableFileName, FullTable());
        Run(MenuAction::Send, {.fast = fast});
      }
    }
  }
}

TEST_F(TimeLeftTest, AnImageBackupAndRestoreAreHonest) {
  for (const Memory& memory : Memories()) {
    for (const bool fast : {false, true}) {
      SCOPED_TRACE(std::string(memory.name) + (fast ? ", fast" : ""));
      Fresh();
      memory.make();
      {
        SCOPED_TRACE("the image backup");
        Run(MenuAction::Read, {.fast = fast, .image = true});
      }
      // The table of the image changed and sent, then the image restored.
      ChangeTable();
      Run(MenuAction::Send, {.fast = fast});
      {
        SCOPED_TRACE("the image restore");
        Run(MenuAction::Send, {.fast = fast, .restore = "KANALKIT.img"});
      }
    }
  }
}

}  // namespace
}  // namespace kanalkit

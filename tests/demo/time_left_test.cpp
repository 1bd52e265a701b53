// The time left in the status line and the bar beside it, against the time the whole program
// really took on the demo radio (virtual time): the demo's channels and a radio with every
// channel in use, both modes, a readout with and without an earlier readout's table, a send.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "demo/demo_radio.h"
#include "fakes/fake_fixture.h"
#include "fakes/program_runs.h"
#include "radio/demo_image.h"
#include "shell/menus.h"
#include "shell/program.h"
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

// The whole demo radio in use: every channel, M and P, with a name.
void MakeFullRadio() {
  std::string table = "m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\n";
  for (int n = 1; n <= ChannelCount; ++n) {
    char row[80];
    std::snprintf(row, sizeof row, "%c; ;%03d;FM ;%8d;        ;   ;KANAL%03d;*\r\n",
                  n <= 200 ? 'M' : 'P', n, 14400000 + 2500 * n, n);
    table += row;
  }
  StringSource source{table};
  auto image = std::make_unique<sim::MemoryImage>();
  std::string error;
  ASSERT_TRUE(MakeDemoImage(source, "full", *image, error)) << error;
  ASSERT_TRUE(sim::SaveImage(DemoImageName, *image, error)) << error;
}

// When the status line may say its time as an upper bound ("noch höchstens").
enum class Bound { Never, Always, OnlyAtFirst };

class TimeLeftTest : public fakes::FakesTest {
 protected:
  // Runs one menu action of a program on the demo radio and checks what the status line said
  // at 10, 50 and 90 % of the transfer's time against the time that was really left, to the
  // second the line shows: never below two thirds of it, and never above one and a half times
  // it unless it says an upper bound that cannot be tight. Where the bound is tight the bar
  // follows the time and never goes back.
  void Run(MenuAction action, bool fast, Bound bound, bool tightBound = false) {
    TimedWindow timed(clock);
    DemoRadio demo(clock);
    Platform platform = fakes.Get();
    platform.window = &timed;
    platform.serial = &demo;
    Program program(platform, {fast, true});
    program.settings().portChosen = program.settings().speedChosen = true;
    program.settings().speed = CatSpeed::Baud9600;
    timed.fileToSelect = (workDir / TableFileName).string();
    ASSERT_TRUE(fakes::ChoiceEnds(program, MenuSlotOf(action, 0), ExitDone));

    const auto& shown = timed.shown;
    ASSERT_GE(shown.size(), 10u);
    ASSERT_EQ(shown.back().text, "");  // the end of the transfer
    const std::int64_t start = shown.front().ms, end = shown.back().ms;
    const bool tight = bound == Bound::Never || tightBound;
    int lastPermille = 0;
    for (const auto& s : shown) {
      if (s.text.empty()) continue;
      EXPECT_GE(s.permille, 0) << s.text;
      EXPECT_LE(s.permille, 1000) << s.text;
      if (tight) {
        EXPECT_GE(s.permille, lastPermille) << s.text;
      }
      lastPermille = s.permille;
    }
    for (const double share : {0.1, 0.5, 0.9}) {
      const std::int64_t at = start + static_cast<std::int64_t>(share * double(end - start));
      std::size_t i = 0;
      while (i + 1 < shown.size() && shown[i + 1].ms <= at) ++i;
      const Said said = SaidIn(shown[i].text);
      const double real = double(end - shown[i].ms) / 1000.0;
      SCOPED_TRACE(std::to_string(share) + ": \"" + shown[i].text + "\", bar " +
                   std::to_string(shown[i].permille) + ", " + std::to_string(real) +
                   " s really left");
      ASSERT_GE(said.seconds, 0);
      if (bound == Bound::Never || (bound == Bound::OnlyAtFirst && share > 0.1)) {
        EXPECT_FALSE(said.atMost);
      } else if (bound == Bound::Always) {
        EXPECT_TRUE(said.atMost);
      }
      EXPECT_GE(said.seconds + 0.5, real / 1.5);
      if (!said.atMost || tightBound) {
        EXPECT_LE(said.seconds - 0.5, real * 1.5);
        const double done = double(shown[i].ms - start) / double(end - start);
        EXPECT_NEAR(shown[i].permille / 1000.0, done, 0.15);
      }
    }
  }
};

TEST_F(TimeLeftTest, AReadoutIsHonestFromTheStart) {
  for (const bool full : {false, true}) {
    for (const bool fast : {false, true}) {
      SCOPED_TRACE(std::string(full ? "all channels" : "demo channels") + (fast ? ", fast" : ""));
      Fresh();
      if (full) MakeFullRadio();
      {
        // No earlier table: the map, read first, tells the work to come.
        SCOPED_TRACE("first readout");
        Run(MenuAction::Read, fast, Bound::Never);
      }
      {
        SCOPED_TRACE("with the first readout's table");
        Run(MenuAction::Read, fast, Bound::Never);
      }
    }
  }
}

TEST_F(TimeLeftTest, ASendIsHonestFromTheStart) {
  for (const bool full : {false, true}) {
    for (const bool fast : {false, true}) {
      SCOPED_TRACE(std::string(full ? "all channels" : "demo channels") + (fast ? ", fast" : ""));
      Fresh();
      if (full) MakeFullRadio();
      // The table a readout of the radio leaves: its rows in channel order, the empty ones too.
      {
        DemoRadio demo(clock);
        Platform platform = fakes.Get();
        platform.serial = &demo;
        Program program(platform, {fast, true});
        program.settings().portChosen = program.settings().speedChosen = true;
        ASSERT_TRUE(fakes::ChoiceEnds(program, MenuSlotOf(MenuAction::Read, 0), ExitDone));
      }
      // Until a row of each kind was measured, the rows to clear count as channels in use.
      Run(MenuAction::Send, fast, full ? Bound::Never : Bound::OnlyAtFirst);
    }
  }
}

}  // namespace
}  // namespace kanalkit

/*
 * Checks the status line shown during a transfer: its wording, the estimate of time left, how
 * often it is redrawn, and the guess of channels in use taken from an earlier table. The text
 * functions are called directly with fixed numbers. The drawing tests run a real CatLink on the
 * fake radio and clock, so pace and intervals depend on simulated time alone, and a recording view
 * keeps what was drawn.
 */
#include "transfer/progress.h"

#include "codec/record_layout.h"
#include "fakes/fake_fixture.h"
#include "table/table_format.h"

namespace kanalkit {
namespace {

// The estimate is work left times the mean time per exchange: 6250 ms / 100 = 62.5 ms, times 4000
// = 250 s, shown as 4:10. A remainder of 600 ms shows as 0:01, so it is not cut down to zero. The
// flag in WorkLeft marks the count as an upper bound and changes the wording to "höchstens".
TEST(ProgressTextTest, TimeLeftFollowsTheMeasuredExchanges) {
  struct Case {
    WorkLeft left;
    long done;
    int elapsedMs;
    const char* text;
  } cases[] = {
      {{0}, 0, 0, "Kanal 37 von 210"},  // nothing measured yet: no guess
      {{4000}, 100, 6250, "Kanal 37 von 210 – noch etwa 4:10 min"},
      {{10}, 100, 6000, "Kanal 37 von 210 – noch etwa 0:01 min"},
      {{0}, 5907, 400000, "Kanal 37 von 210 – noch etwa 0:00 min"},
      {{4000, true}, 100, 6250, "Kanal 37 von 210 – noch höchstens 4:10 min"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressText("Kanal 37 von 210", c.left, c.done, c.elapsedMs), c.text);
  }
}

// A view that only counts.
class StatusView : public TransferView {
 public:
  void WriteLine(std::string_view) override {}
  // Stores a copy, since the viewed text need not outlive the call.
  void SetStatus(std::string_view text) override { statuses.emplace_back(text); }
  std::optional<int> TakeKey() override { return std::nullopt; }
  std::vector<std::string> statuses;
};

using ProgressTest = fakes::FakesTest;

TEST_F(ProgressTest, DrawsAtMostOncePerIntervalUnlessForced) {
  CatLink link(radio, clock, nullptr);
  StatusView view;
  Progress progress(link, view);
  progress.Show("a", {});  // the first is always drawn
  clock.now += StatusInterval.count() - 1;
  progress.Show("b", {});
  // A forced draw also restarts the interval: "d" comes one millisecond too early counted from
  // "c", though nearly two intervals after "a".
  progress.Show("c", {}, true);
  clock.now += StatusInterval.count() - 1;
  progress.Show("d", {});
  clock.now += 1;
  progress.Show("e", {});
  EXPECT_EQ(view.statuses, (std::vector<std::string>{"a", "c", "e"}));

  link.SetFast(true);
  progress.Show("f", {}, true);
  EXPECT_EQ(view.statuses.back(), "Schnellmodus – f");  // no command measured yet
}

TEST_F(ProgressTest, TheFirstLookAtTheRadioIsNoPartOfItsPace) {
  CatLink link(radio, clock, nullptr);
  link.SetFast(true);
  ASSERT_EQ(link.Open({ComPort(1), CatSpeed::Baud9600}).status, OpenStatus::Ok);
  StatusView view;
  Progress progress(link, view);
  // The second read waits for the first answer to be watched out; then 5 ms answers and the
  // 5 ms guard give 10 ms a command.
  for (int i = 0; i < 22; ++i) {
    ASSERT_EQ(link.ReadEeprom(0x0100).status, LinkStatus::Ok);
    progress.Show("x", {100}, true);
  }
  // 100 commands left at 10 ms each make 1 s.
  EXPECT_EQ(view.statuses.back(), "Schnellmodus (10 ms je Befehl) – x – noch etwa 0:01 min");
}

TEST_F(ProgressTest, AnEarlierReadoutsTableGuessesOnlyWhenItListsEveryChannel) {
  std::string whole = std::string(TableHeader) + "\r\n";
  for (int n = 1; n <= ChannelCount; ++n) {
    whole += ComposeChannelRow(n, nullptr) + "\r\n";
  }
  // Appended after the complete table, this row is a second one for channel 7; the last row of a
  // channel decides, so a further empty row brings the guess back to 0.
  const std::string inUse = "M; ;007;FM ;14550000;        ;   ;        ; \r\n";
  const std::string clear7 = ComposeChannelRow(7, nullptr) + "\r\n";
  struct Case {
    const char* what;
    std::string table;
    std::optional<int> guess;
  } cases[] = {
      {"every channel empty", whole, 0},
      {"channel 7 in use", whole + inUse, 1},
      {"in use, then empty again", whole + inUse + clear7, 0},
      {"channel 210 missing", whole.substr(0, whole.rfind("P;", whole.size() - 3)), std::nullopt},
      {"header only", std::string(TableHeader) + "\r\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fakes::WriteFile("KANALKIT.CSV", c.table);
    EXPECT_EQ(ChannelsInUseOf("KANALKIT.CSV"), c.guess);
  }
  EXPECT_EQ(ChannelsInUseOf("NOCH.CSV"), std::nullopt);
}

// Rounds to the nearest millisecond: 12.4 gives 12, 65.5 gives 66. With no commands counted the
// time is left out, which also avoids dividing by zero.
TEST(FastModeLabelTest, ShowsTheMeasuredTimePerCommand) {
  EXPECT_EQ(FastModeLabel(0, 0), "Schnellmodus");
  EXPECT_EQ(FastModeLabel(100, 1240), "Schnellmodus (12 ms je Befehl)");
  EXPECT_EQ(FastModeLabel(1000, 65500), "Schnellmodus (66 ms je Befehl)");
}

}  // namespace
}  // namespace kanalkit

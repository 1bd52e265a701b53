#include "transfer/progress.h"

#include <algorithm>

#include "codec/channel.h"
#include "codec/record_layout.h"
#include "fakes/fake_fixture.h"
#include "fakes/results.h"
#include "fakes/transfer_runs.h"
#include "table/columns.h"
#include "table/row_plan.h"
#include "table/table_format.h"
#include "transfer/table_files.h"
#include "transfer/upload.h"

namespace kanalkit {
namespace {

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

// A view that notes the link's exchanges at each line a send shows: the line of a row comes
// before the row is sent.
class CountingView : public TransferView {
 public:
  explicit CountingView(const CatLink& link) : link_(link) {}
  void WriteLine(std::string_view text) override {
    lines.push_back({std::string(text), link_.ExchangeCount()});
  }
  void SetStatus(std::string_view) override {}
  std::optional<int> TakeKey() override { return std::nullopt; }
  struct Line {
    std::string text;
    long exchanges;
  };
  std::vector<Line> lines;

 private:
  const CatLink& link_;
};

// What the time left of a send rests on: the exchanges of each row, foreseen from what the
// radio holds, are those the send makes. The real US memory (189 channels in use, records
// behind cleared bits), both modes, both rules; the table as read, and changed: a channel in
// use in three renamed, one in eleven moved, one in seven cleared, an empty one in four given a
// new row.
TEST_F(ProgressTest, TheCostOfEachRowOfASendIsForeseenFromWhatTheRadioHolds) {
  const std::string image =
      fakes::ReadFile(std::string(KANALKIT_TEST_DATA) + "/real-memory/ft857-us-allrecs.eeprom");
  ASSERT_EQ(image.size(), radio.memory.size());
  const ColumnLayout& name = LayoutOf(Column::Name);
  const ColumnLayout& frequency = LayoutOf(Column::Frequency);
  for (const bool fast : {false, true}) {
    for (const SendRule rule : {SendRule::KeepUncarried, SendRule::WriteEveryRow}) {
      for (const bool changed : {false, true}) {
        SCOPED_TRACE(std::string(fast ? "fast" : "normal") +
                     (rule == SendRule::WriteEveryRow ? ", every row whole" : "") +
                     (changed ? ", changed" : ", as read"));
        Fresh();
        std::copy(image.begin(), image.end(), radio.memory.begin());
        CatLink& link = OpenLink({.fast = fast});
        // What the radio holds before the send.
        ChannelMemory held(link);
        ASSERT_EQ(held.ReadUsedMap(), MemoryStatus::Ok);
        ASSERT_EQ(held.ReadFilledMap(), MemoryStatus::Ok);
        std::string table = std::string(TableHeader) + "\r\n";
        std::vector<ChannelRowEffect> rows(ChannelCount + 1);
        std::vector<ChannelRecord> records(ChannelCount + 1);
        for (int n = 1; n <= ChannelCount; ++n) {
          const bool inUse = held.Map()->InUse(n);
          const auto i = static_cast<std::size_t>(n);
          ASSERT_EQ(held.ReadChannel(n, records[i]), MemoryStatus::Ok);
          const Channel decoded = DecodeChannelRecord(records[i]);
          std::string row = ComposeChannelRow(n, inUse ? &decoded : nullptr);
          if (changed && inUse && n % 7 == 1 && n > 1) {
            row = ComposeChannelRow(n, nullptr);
          } else if (changed && inUse && n % 11 == 0) {
            row.replace(frequency.start, frequency.width, "14555000");
          } else if (changed && inUse && n % 3 == 0) {
            row.replace(name.start, name.width, "NEU     ");
          } else if (changed && !inUse && n % 4 == 0) {
            Channel fresh;
            fresh.frequency = 43300000 + 2500 * n;
            row = ComposeChannelRow(n, &fresh);
          }
          char separator = '\0';
          const RowPlan plan = PlanRow(row, separator);
          ASSERT_TRUE(plan.action == RowAction::Write || plan.action == RowAction::Clear) << row;
          rows[i] = {plan.action == RowAction::Clear, plan.image};
          table += row + "\r\n";
        }
        fakes::WriteFile("FT_TEST.CSV", table);

        InputFile file;
        ASSERT_EQ(fakes::ReasonOf(OpenTableSource("FT_TEST.CSV", file)), "");
        CountingView view(link);
        const TransferOutcome outcome =
            SendAllChannels(link, file, SurveyTableFile("FT_TEST.CSV"), view, rule);
        ASSERT_EQ(outcome.end, TransferEnd::Done);
        ASSERT_EQ(view.lines.size(), std::size_t{ChannelCount + 1});
        // The maps come with the first row and the first row that writes.
        long maps = held.MapReadCost();
        bool filledRead = false;
        for (int n = 1; n <= ChannelCount; ++n) {
          const auto i = static_cast<std::size_t>(n);
          const long after = n < ChannelCount ? view.lines[i + 1].exchanges : link.ExchangeCount();
          if (!rows[i].clears && !filledRead) {
            maps += held.MapReadCost();
            filledRead = true;
          }
          const HeldChannel before{
              held.Map()->InUse(n), held.FilledMap()->InUse(n), records[i], {}};
          const int foreseen = held.SendCost(
              n, before, std::span<const ChannelRowEffect>(&rows[i], 1),
              rule == SendRule::KeepUncarried ? Keeping::KeepUncarried : Keeping::WriteEveryRow);
          EXPECT_EQ(after - view.lines[i].exchanges - maps, foreseen) << view.lines[i].text;
          maps = 0;
        }
      }
    }
  }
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

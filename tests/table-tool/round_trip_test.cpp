// to-chirp then from-chirp gives the table back, for every row a readout writes, except what
// CHIRP has no place for: the name-display mark of a named channel (from-chirp marks every
// named channel) and a split partner's own mode (CHIRP keeps one mode per channel).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "codec/channel.h"
#include "codec/record_encoding.h"
#include "conversions.h"
#include "platform/files.h"
#include "text/bounded_line_reader.h"
#include "table/row_plan.h"
#include "table/table_format.h"

namespace kanalkit {
namespace {

const std::string Header = "m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n";

// The channel the upload makes of a row, if it writes one.
std::optional<std::pair<int, Channel>> Uploaded(const std::string& row) {
  char separator = '\0';
  const RowPlan plan = PlanRow(row, separator);
  if (plan.action != RowAction::Write) return std::nullopt;
  return std::make_pair(plan.channel, DecodeChannelRecord(plan.image));
}

// What a readout writes for the channel an upload of row leaves in the radio.
std::string Readout(const std::string& row) {
  const auto uploaded = Uploaded(row);
  return ComposeChannelRow(uploaded->first, &uploaded->second);
}

// The row as it comes back through CHIRP.
std::string ThroughChirp(const std::string& row) {
  auto [n, channel] = *Uploaded(row);
  if (channel.name) channel.nameMark = true;
  if (channel.duplex == Duplex::Split) channel.splitModeCode = channel.modeCode;
  return ComposeChannelRow(n, &channel);
}

// to-chirp, then from-chirp; the table that comes back.
std::string RoundTrip(const std::string& table) {
  StringSource tableSource(table);
  const Conversion chirp = ToChirp(tableSource, "t.CSV");
  EXPECT_FALSE(chirp.fatal) << chirp.report;
  EXPECT_EQ(chirp.leftOut, 0) << chirp.report;
  StringSource chirpSource(chirp.output);
  const Conversion back = FromChirp(chirpSource, "t.csv", {});
  EXPECT_FALSE(back.fatal) << back.report;
  EXPECT_EQ(back.leftOut, 0) << back.report;
  return back.output;
}

TEST(RoundTrip, GeneratedTables) {
  std::mt19937 random(857);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::array<const char*, 10> modes{"LSB", "USB", "CW",  "CWR", "AM",
                                          "FM",  "DIG", "PKT", "WFM", "FMN"};
  std::vector<std::int32_t> edges{FrequencyLimits.lower, FrequencyLimits.upper};
  for (const FrequencyRange& band : BandCodes) edges.insert(edges.end(), {band.lower, band.upper});
  for (const RepeaterSubBand& band : RepeaterSubBands) {
    edges.insert(edges.end(), {band.lower, band.upper, band.lower + 2500});
  }
  auto frequency = [&] {
    if (pick(3) == 0) return edges[static_cast<std::size_t>(pick(static_cast<int>(edges.size())))];
    return FrequencyLimits.lower +
           static_cast<std::int32_t>(
               random() % static_cast<unsigned>(FrequencyLimits.upper - FrequencyLimits.lower + 1));
  };

  for (int round = 0; round < 20; ++round) {
    std::vector<int> channels(ChannelCount);
    for (int n = 1; n <= ChannelCount; ++n) channels[static_cast<std::size_t>(n - 1)] = n;
    std::shuffle(channels.begin(), channels.end(), random);
    channels.resize(static_cast<std::size_t>(1 + pick(ChannelCount)));

    std::string table = Header + "\r\n";
    std::map<int, std::string> expected;
    for (int n : channels) {
      std::string duplex, secondMod;
      switch (pick(4)) {
        case 1:
          duplex = "-R";
          break;
        case 2:
          duplex = "+R";
          break;
        case 3:
          duplex = std::to_string(frequency());
          secondMod = modes[static_cast<std::size_t>(pick(10))];
          break;
        default:
          break;
      }
      std::string name;
      for (int i = pick(11); i > 0; --i) {
        char c = static_cast<char>(32 + pick(96));
        if (!RowCarriesNameByte(c)) c = 'Q';
        name.push_back(c);
      }
      const std::string row = std::string(n > 200 ? "P" : "M") + ";" + (pick(2) ? "*" : " ") + ";" +
                              std::to_string(n) + ";" + modes[static_cast<std::size_t>(pick(10))] +
                              ";" + std::to_string(frequency()) + ";" + duplex + ";" + secondMod +
                              ";" + name + ";" + (pick(2) ? "*" : "");
      // Twice through the radio gives a row the radio keeps as it is: one a readout writes.
      const std::string readout = Readout(Readout(row));
      ASSERT_EQ(Readout(readout), readout) << row;
      table += readout + "\r\n";
      expected[n] = ThroughChirp(readout);
    }
    std::string want = Header + "\r\n";
    for (const auto& [n, row] : expected) want += row + "\r\n";
    EXPECT_EQ(RoundTrip(table), want) << table;
  }
}

// The demo radio's readout: its table uploaded into the image, each channel read back.
TEST(RoundTrip, DemoImageReadout) {
  InputFile file;
  ASSERT_TRUE(file.Open(KANALKIT_DEMO_TABLE));
  BoundedLineReader reader(file, TableLineLimit);
  std::string line;
  reader.ReadLine(line);
  char separator = '\0';
  std::map<int, Channel> radio;
  while (reader.ReadLine(line)) {
    const RowPlan plan = PlanRow(line, separator);
    ASSERT_EQ(plan.action, RowAction::Write) << line;
    radio[plan.channel] = DecodeChannelRecord(plan.image);
  }
  ASSERT_GT(radio.size(), 20u);

  std::string table = Header + "\r\n";
  std::string want = Header + "\r\n";
  for (int n = 1; n <= ChannelCount; ++n) {
    const auto it = radio.find(n);
    const std::string row = ComposeChannelRow(n, it == radio.end() ? nullptr : &it->second);
    table += row + "\r\n";
    if (it != radio.end()) want += ThroughChirp(row) + "\r\n";
  }
  EXPECT_EQ(RoundTrip(table), want);
}

}  // namespace
}  // namespace kanalkit

// What check, diff and to-chirp say a send does is what the radio holds after it: random
// tables made from readouts of the real images, each checked with the readout and its record
// file, then sent to a fake radio holding the image and read back.
#include "send_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "chirp_records.h"
#include "codec/channel.h"
#include "codec/record_encoding.h"
#include "conversions.h"
#include "fakes/fake_platform.h"
#include "fakes/quiet_view.h"
#include "link/cat_command.h"
#include "link/cat_link.h"
#include "table/deciding_rows.h"
#include "table/row_plan.h"
#include "table/table_format.h"
#include "table/text_rules.h"
#include "table_check.h"
#include "table_diff.h"
#include "transfer/readout.h"
#include "transfer/upload.h"

namespace kanalkit {
namespace {

using Memory = std::array<std::uint8_t, 65536>;

const std::string Data = std::string(KANALKIT_TEST_DATA) + "/real-memory/";

class StringTable : public TableSink {
 public:
  Result<> WriteLine(std::string_view line) override {
    text += std::string(line) + "\r\n";
    return {};
  }
  Result<> CutBack(std::size_t) override { return Failed("cut"); }
  std::string text;
};

struct Readout {
  std::string table;
  ChannelMemoryImage memory;
};

// A complete readout of the radio, as kanalkit writes KANALKIT.CSV and KANALKIT.MEM.
Readout ReadRadio(fakes::FakeSet& fakes, bool fast) {
  CatLink link(fakes.radio, fakes.clock, nullptr);
  link.SetFast(fast);
  EXPECT_EQ(link.Open({ComPort(1), CatSpeed::Baud38400}).status, OpenStatus::Ok);
  StringTable table;
  fakes::QuietView view;
  Readout r;
  EXPECT_EQ(ReadAllChannels(link, table, view, &r.memory).end, TransferEnd::Done);
  r.table = table.text;
  return r;
}

TransferOutcome Send(fakes::FakeSet& fakes, const std::string& table, bool fast) {
  CatLink link(fakes.radio, fakes.clock, nullptr);
  link.SetFast(fast);
  EXPECT_EQ(link.Open({ComPort(1), CatSpeed::Baud38400}).status, OpenStatus::Ok);
  fakes.radio.frames.clear();
  StringSource first(table);
  StringSource source(table);
  fakes::QuietView view;
  return SendAllChannels(link, source, SurveyTable(first), view);
}

bool Bit(const Memory& m, std::size_t at, int n) {
  return (m[at] >> ChannelUsedLocation(n).bit & 1) != 0;
}

// A random table from a readout: most rows as read, others edited in a column or two, cleared,
// left out, or a new channel in an empty slot; some channels get a row before or after theirs
// (a clear, or another row), which the send folds in.
class TableMaker {
 public:
  explicit TableMaker(unsigned seed) : random_(seed) {}

  std::string Make(const ChannelMemoryImage& held) {
    std::string early, main, late;
    for (int n = 1; n <= ChannelCount; ++n) {
      const bool used = held.InUse(n);
      std::optional<Channel> channel;
      if (used) channel = DecodeChannelRecord(held.Record(n));
      if (Chance(4) && n != 1)
        early += Row(n, Chance(50) ? std::optional<Channel>() : Edited(channel));
      if (Chance(4)) continue;  // no row: the send leaves the channel
      if (used ? Chance(35) : Chance(8)) {
        if (used && n != 1 && Chance(15)) {
          channel.reset();
        } else {
          channel = Edited(channel);
        }
      }
      main += Row(n, channel);
      if (Chance(3) && n != 1)
        late += Row(n, Chance(30) ? std::optional<Channel>() : Edited(channel));
    }
    // Now and then a row the send refuses.
    if (Chance(30)) late += "M; ;007;FM ;99999999;        ;   ;        ; \r\n";
    return std::string(TableHeader) + "\r\n" + early + main + late;
  }

 private:
  bool Chance(int percent) { return static_cast<int>(random_() % 100) < percent; }
  int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  // The row a readout writes, or now and then one written by hand: fields not padded, the mode
  // in small letters, a name too long or with umlauts (Windows-1252), both shift marks.
  std::string Row(int n, const std::optional<Channel>& c) {
    std::string row = ComposeChannelRow(n, c ? &*c : nullptr);
    if (!c || !Chance(10)) return row + "\r\n";
    std::vector<std::string> f;
    for (std::size_t at = 0;;) {
      const std::size_t end = row.find(';', at);
      f.push_back(row.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    switch (Pick(5)) {
      case 0:
        for (std::string& field : f) field = std::string(TrimBlanks(field));
        break;
      case 1:
        for (char& ch : f[3]) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        break;
      case 2:
        f[7] = "Langer Name " + std::to_string(n);
        break;
      case 3:
        f[7] = "K\xF6ln \xC4\xDF";
        break;
      default:
        if (c->Shifted()) f[5] = "-R+R";
        break;
    }
    row.clear();
    for (const std::string& field : f) row += (row.empty() ? "" : ";") + field;
    return row + "\r\n";
  }

  std::uint32_t Frequency(std::uint32_t now) {
    const RepeaterSubBand& band = RepeaterSubBands[static_cast<std::size_t>(Pick(2))];
    switch (Pick(5)) {
      case 0:
        return now + 1000;
      case 1:
        return static_cast<std::uint32_t>(band.lower +
                                          2500 * Pick((band.upper - band.lower) / 2500 + 1));
      case 2:
        return static_cast<std::uint32_t>(100000 + 100 * Pick(300000));  // HF
      case 3:
        return 14400000u + 2500u * static_cast<std::uint32_t>(Pick(800));  // 2 m
      default:
        return static_cast<std::uint32_t>(FrequencyLimits.lower) +
               static_cast<std::uint32_t>(Pick(FrequencyLimits.upper - FrequencyLimits.lower + 1));
    }
  }

  std::string Name() {
    static constexpr std::string_view Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -/";
    std::string name;
    for (int i = 1 + Pick(8); i > 0; --i) name += Letters[static_cast<std::size_t>(Pick(26 + 10))];
    return name;
  }

  Channel Edited(std::optional<Channel> from) {
    Channel c = from.value_or(Channel{});
    if (!c.frequency) c.frequency = Frequency(14550000);
    const int edits = from ? 1 + Pick(2) : 4;
    for (int i = 0; i < edits; ++i) {
      switch (Pick(from ? 6 : 4)) {
        case 0:
          c.frequency = Frequency(*c.frequency);
          break;
        case 1: {
          const int mode = Pick(10);
          c.wide = mode == 8;
          c.narrow = mode == 9;
          c.modeCode = mode >= 8 ? FmModeCode : mode;
          break;
        }
        case 2:
          switch (Pick(4)) {
            case 0:
              c.duplex = Duplex::Simplex;
              break;
            case 1:
              c.duplex = Duplex::ShiftDown;
              break;
            case 2:
              c.duplex = Duplex::ShiftUp;
              break;
            default:
              c.duplex = Duplex::Split;
              c.splitFrequency = Pick(2) == 0 ? *c.frequency - 160000 : Frequency(*c.frequency);
              c.splitModeCode = Pick(8);
              break;
          }
          break;
        case 3:
          if (Pick(4) == 0) {
            c.name.reset();
            c.nameMark = false;
          } else {
            c.name = Name();
            c.nameMark = Pick(2) == 0;
          }
          break;
        case 4:
          c.skipMark = !c.skipMark;
          break;
        default:
          c.nameMark = c.name && !c.nameMark;
          break;
      }
    }
    return c;
  }

  std::mt19937 random_;
};

// The channels a report names, "Kanal N: " at the start (diff) or after "FILE:LINE: " (check,
// for the writes and clears it describes).
std::set<int> NamedChannels(const std::string& report, bool check) {
  std::set<int> named;
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t at = 0;
    if (check) {
      if (line.rfind("T.CSV:", 0) != 0) continue;
      at = line.find(": ", 6);
      if (at == std::string::npos) continue;
      at += 2;
    }
    if (line.compare(at, 6, "Kanal ") != 0) continue;
    std::size_t end = at + 6;
    const int n = std::stoi(line.substr(end));
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
    const std::string rest = line.substr(end);
    if (!check ? rest.rfind(": ", 0) == 0
               : rest.rfind(" schreiben: ", 0) == 0 || rest.rfind(" löschen (war ", 0) == 0)
      named.insert(n);
  }
  return named;
}

// The lines that check warns about.
std::set<long> WarnedLines(const std::string& report) {
  std::set<long> warned;
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("T.CSV:", 0) != 0 || line.find(": Warnung: ") == std::string::npos) continue;
    warned.insert(std::stol(line.substr(6)));
  }
  return warned;
}

// A to-chirp list: each channel's line, split into fields.
using ChirpLine = std::vector<std::string>;
std::map<int, ChirpLine> ChirpLines(const Conversion& list) {
  std::map<int, ChirpLine> lines;
  StringSource source(list.output);
  ChirpRecordReader reader(source);
  ChirpRecord record;
  reader.Next(record);  // the header
  while (reader.Next(record)) lines[std::stoi(record.fields.at(0))] = record.fields;
  return lines;
}

// Tone, rToneFreq, cToneFreq, DtcsCode, DtcsPolarity, RxDtcsCode, CrossMode.
ChirpLine Tones(const ChirpLine& line) { return ChirpLine(line.begin() + 5, line.begin() + 12); }

// One send of table onto a radio holding start, of which before is a complete readout: the
// tools' account of it against the fake radio's memory afterwards. Returns the radio's memory
// after the send and its readout.
std::pair<Memory, Readout> CheckSend(const Memory& start, const Readout& before,
                                     const std::string& table, bool fast) {
  // What the tools say, with the readout and its record file.
  std::string checkReport;
  StringSource radio(before.table);
  const CheckSummary check =
      CheckTable(table, "T.CSV", checkReport, &radio, "KANALKIT.CSV", &before.memory);
  std::string diffReport;
  ReportSink diffSink(diffReport);
  StringSource a(before.table);
  StringSource b(table);
  const DiffSummary diff = DiffTables(a, "KANALKIT.CSV", b, "T.CSV", &before.memory, diffSink);
  StringSource toChirpSource(table);
  const std::map<int, ChirpLine> predicted =
      ChirpLines(ToChirp(toChirpSource, "T.CSV", nullptr, &before.memory));
  StringSource beforeTable(before.table);
  const std::map<int, ChirpLine> beforeList =
      ChirpLines(ToChirp(beforeTable, "KANALKIT.CSV", nullptr, &before.memory));

  // The send.
  fakes::FakeSet fakes;
  fakes.radio.memory = start;
  const TransferOutcome sent = Send(fakes, table, fast);
  EXPECT_EQ(sent.end, TransferEnd::Done);
  const Memory after = fakes.radio.memory;

  // The same counts as the send's box.
  const SendCounts box{sent.channelsWritten, sent.channelsUnchanged, sent.channelsCleared, 0};
  EXPECT_EQ(CountsText(check.send), CountsText(box)) << checkReport;
  EXPECT_NE(diffReport.find("(" + CountsText(box) + ")"), std::string::npos) << diffReport;
  EXPECT_EQ(diff.changed, box.written + box.cleared);

  // The channels check and diff name are those the send wrote to.
  std::set<int> wrote;
  for (const CommandFrame& f : fakes.radio.frames) {
    const int address = f[0] * 256 + f[1];
    const int first = static_cast<int>(RecordByteAt(1, 0).Value());
    if (f[4] == WriteEeprom.opcode && address >= first)
      wrote.insert((address - first) / RecordLength + 1);
  }
  for (int n = 1; n <= ChannelCount; ++n) {
    if (Bit(after, UsedBitAt(n).Value(), n) != Bit(start, UsedBitAt(n).Value(), n) ||
        Bit(after, FilledBitAt(n).Value(), n) != Bit(start, FilledBitAt(n).Value(), n))
      wrote.insert(n);
  }
  EXPECT_EQ(NamedChannels(diffReport, false), wrote) << diffReport;
  EXPECT_EQ(NamedChannels(checkReport, true), wrote) << checkReport;

  // Every bit the preview says of a channel is the radio's; a channel left empty keeps its
  // record and its filled bit. The record file holds neither the filled map nor the records of
  // empty channels: a slot emptied before and written again keeps its tone codes and
  // clarifier (bytes 6 to 11), which the preview takes for a slot never filled.
  StringSource rowsSource(table);
  const TableRows rows = ReadTableRows(rowsSource, nullptr);
  const HeldRadio held = HeldRadioOf(before.memory);
  for (int n = 1; n <= ChannelCount; ++n) {
    const auto i = static_cast<std::size_t>(n);
    const ChannelPreview p = PreviewChannel(held.channels[i], rows.rows[i]);
    // A channel the rows write is filled; one they leave or clear keeps its filled bit.
    const bool written = p.after.used && p.fate != ChannelFate::Untouched;
    const bool emptiedBefore = !p.held.used && Bit(start, FilledBitAt(n).Value(), n);
    std::string wrong;
    if (Bit(after, UsedBitAt(n).Value(), n) != p.after.used) wrong += " used bit";
    if (Bit(after, FilledBitAt(n).Value(), n) != (written || Bit(start, FilledBitAt(n).Value(), n)))
      wrong += " filled bit";
    for (int k = 0; k < RecordLength; ++k) {
      const std::size_t at = RecordByteAt(n, k).Value();
      const auto b = static_cast<std::size_t>(k);
      if (!written ? after[at] != start[at]
                   : !(emptiedBefore && k >= 6 && k <= 11) && p.after.known[b] &&
                         after[at] != p.after.record[b])
        wrong += " byte " + std::to_string(k);
    }
    EXPECT_EQ(wrong, "") << "channel " << n;
  }

  // to-chirp of the table is to-chirp of the radio read back, channel by channel, but where
  // check warns that the radio gets something else than the row says (the list describes the
  // row).
  const Readout back = ReadRadio(fakes, fast);
  StringSource backTable(back.table);
  const std::map<int, ChirpLine> actual =
      ChirpLines(ToChirp(backTable, "KANALKIT.CSV", nullptr, &back.memory));
  const std::set<long> warned = WarnedLines(checkReport);
  int compared = 0;
  for (int n = 1; n <= ChannelCount; ++n) {
    SCOPED_TRACE("channel " + std::to_string(n));
    const bool inUse = actual.count(n) != 0;
    if (predicted.count(n) != 0) {
      EXPECT_TRUE(inUse);
      if (!inUse) continue;
      // The tones are what the send leaves, whatever the row asks for.
      EXPECT_EQ(Tones(predicted.at(n)), Tones(actual.at(n)));
      if (warned.count(rows.decidingLine[static_cast<std::size_t>(n)]) == 0) {
        EXPECT_EQ(predicted.at(n), actual.at(n));
        ++compared;
      }
    } else if (rows.decidingLine[static_cast<std::size_t>(n)] == 0) {
      EXPECT_EQ(beforeList.count(n), actual.count(n));
      if (inUse) {
        EXPECT_EQ(beforeList.at(n), actual.at(n));
      }
    } else {
      EXPECT_FALSE(inUse);
    }
  }
  // Most rows are taken as they are.
  EXPECT_GT(2 * compared, static_cast<int>(predicted.size()));
  return {after, back};
}

// The European memory with channels 22 to 25 as a send before new records were zeroed left
// them: marked in use, not filled, the row's record with 0xFF in bytes 6 to 11.
Memory WithOldSends(Memory m) {
  const char* const rows[] = {
      "M; ;022;FM ;14550000;        ;   ;NEU     ; ",
      "M; ;023;FM ;14572500;14412500;FM ;        ; ",
      "M;*;024;USB; 1420000;        ;   ;DX      ;*",
      "M; ;025;FM ;43880000;      -R;   ;        ; ",
  };
  for (const char* row : rows) {
    char separator = '\0';
    const RowPlan plan = PlanRow(row, separator);
    for (int k = 0; k < RecordLength; ++k)
      m[RecordByteAt(plan.channel, k).Value()] =
          k >= 6 && k <= 11 ? 0xFF : plan.image[static_cast<std::size_t>(k)];
    m[UsedBitAt(plan.channel).Value()] |=
        static_cast<std::uint8_t>(1 << ChannelUsedLocation(plan.channel).bit);
  }
  return m;
}

TEST(SendPreview, WhatCheckDiffAndToChirpSayIsWhatTheRadioHoldsAfterTheSend) {
  int round = 0;
  for (const char* image : {"ft857-eu-allrecs.eeprom", "ft857-us-allrecs.eeprom", "ft857-eu.eeprom",
                            "ft857-us.eeprom", "old sends"}) {
    const bool old = std::string(image) == "old sends";
    const std::string bytes = fakes::ReadFile(Data + (old ? "ft857-eu-allrecs.eeprom" : image));
    Memory real{};
    ASSERT_EQ(bytes.size(), real.size());
    std::copy(bytes.begin(), bytes.end(), real.begin());
    if (old) real = WithOldSends(real);
    fakes::FakeSet readFakes;
    readFakes.radio.memory = real;
    const Readout readout = ReadRadio(readFakes, false);
    for (int k = 0; k < 8; ++k, ++round) {
      // Two sends one after the other: the second finds the slots the first emptied.
      Memory start = real;
      Readout before = readout;
      for (int second = 0; second < 2; ++second) {
        const bool fast = (round + second) % 2 == 1;
        SCOPED_TRACE(std::string(image) + ", table " + std::to_string(k) +
                     (second ? ", second send" : "") + (fast ? ", fast" : ""));
        TableMaker maker(static_cast<unsigned>(857 + 2 * round + second));
        std::tie(start, before) = CheckSend(start, before, maker.Make(before.memory), fast);
      }
    }
  }
}

}  // namespace
}  // namespace kanalkit

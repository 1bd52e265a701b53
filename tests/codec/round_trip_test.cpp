// A record read into a table row and that row sent back must give the same row, apart from the
// known limits of the table format, each named where it is applied.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "codec/channel.h"
#include "codec/record_encoding.h"
#include "table/row_plan.h"
#include "table/table_format.h"
#include "table/table_reader.h"

namespace kanalkit {
namespace {

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool InSubBand(std::int32_t f) {
  for (const RepeaterSubBand& band : RepeaterSubBands) {
    if (band.lower <= f && f <= band.upper) return true;
  }
  return false;
}

bool IsFm(const std::string& mod) { return mod == "FM " || mod == "FMN" || mod == "WFM"; }

// The seven value columns of a row, at their fixed places.
struct Columns {
  std::string s, mod, frequenz, duplex, secondMod, name, n;
};

Columns ColumnsOf(const std::string& row) {
  auto at = [&](Column column) { return std::string(ColumnText(row, column)); };
  return {at(Column::SkipMark),  at(Column::Mode), at(Column::Frequency), at(Column::Duplex),
          at(Column::SplitMode), at(Column::Name), at(Column::NameMark)};
}

std::string WithColumns(std::string row, const Columns& c) {
  auto put = [&](Column column, const std::string& text) {
    row.replace(LayoutOf(column).start, LayoutOf(column).width, text);
  };
  put(Column::SkipMark, c.s);
  put(Column::Mode, c.mod);
  put(Column::Frequency, c.frequenz);
  put(Column::Duplex, c.duplex);
  put(Column::SplitMode, c.secondMod);
  put(Column::Name, c.name);
  put(Column::NameMark, c.n);
  return row;
}

// The columns the round trip gives back for a row in use with a frequency; c as read.
Columns ExpectedBack(Columns c) {
  const std::int32_t f = std::stoi(Trim(c.frequenz));
  // The band code is recomputed from the frequency, and only "FMN" sets the narrow flag.
  if (IsFm(c.mod)) {
    const std::string mod = BandCode(f) == 2 ? "WFM" : c.mod == "FMN" ? "FMN" : "FM ";
    // An FM split partner repeats the channel's own mode text.
    if (IsFm(c.secondMod)) c.secondMod = mod;
    c.mod = mod;
  }
  const std::string duplex = Trim(c.duplex);
  const bool shift = duplex == "-R" || duplex == "+R";
  const bool split = !shift && !duplex.empty() && std::stoi(duplex) >= FrequencyLimits.lower;
  if (InSubBand(f) && !split) {
    // A repeater sub-band asks for a shift: an empty Duplex becomes "-R"; a split there stays
    // a split, and a number that is no split partner turns simplex, as the field holds no "-R".
    if (!shift) {
      c.duplex = duplex.empty() ? "      -R" : std::string(8, ' ');
      c.secondMod = "   ";
    }
  } else if (!shift && !split) {
    // A split frequency below the lower limit or not shown is no split partner.
    c.duplex = std::string(8, ' ');
    c.secondMod = "   ";
  }
  // The reader blanks quotes, and a ";" in the name splits the row: the name ends there and
  // field 9 holds more than the mark.
  std::string name = c.name;
  for (char& ch : name) {
    if (ch == '"') ch = ' ';
  }
  const bool cut = name.find(';') != std::string::npos;
  name = Trim(name.substr(0, name.find(';')));
  // Leading blanks of a name are lost; the n mark is only kept with a name.
  if (name.empty() || cut) c.n = " ";
  c.name = name + std::string(8 - name.size(), ' ');
  return c;
}

std::string RowOf(const ChannelRecord& record, int n) {
  const Channel channel = DecodeChannelRecord(record);
  return ComposeChannelRow(n, &channel);
}

struct Trip {
  RowPlan plan;
  std::string rowBack;  // when the row was written
};

Trip SendBack(const std::string& row, int n) {
  char separator = '\0';
  Trip trip{PlanRow(row, separator), ""};
  if (trip.plan.action == RowAction::Write) trip.rowBack = RowOf(trip.plan.image, n);
  return trip;
}

ChannelRecord RandomRecord(std::mt19937& random) {
  auto uniform = [&](std::uint32_t low, std::uint32_t high) {
    return std::uniform_int_distribution<std::uint32_t>(low, high)(random);
  };
  ChannelRecord record;
  for (std::uint8_t& byte : record) byte = static_cast<std::uint8_t>(uniform(0, 255));

  static constexpr std::uint32_t Edges[] = {
      10000,    10001,    3299999,  3300000,  5600000,  5600001,  7600000,  10800000,
      10800001, 11800000, 13700000, 16400000, 16400001, 42000000, 46999999, 47000000,
      14560000, 14580000, 14580001, 43820000, 43937500, 43937501, 14559999, 43819999};
  auto someFrequency = [&]() -> std::uint32_t {
    switch (uniform(0, 4)) {
      case 0:
        return Edges[uniform(0, std::size(Edges) - 1)];
      case 1:
        return uniform(14559000, 14581000);
      case 2:
        return uniform(43819000, 43938500);
      default:
        return uniform(9990, 47000010);
    }
  };
  if (uniform(0, 7) != 0) StoreBig32(record, record_field::Frequency, someFrequency());
  switch (uniform(0, 5)) {
    case 0:
      break;  // raw bytes
    case 1:
      StoreBig32(record, record_field::SecondValue, 0);
      break;
    case 2:
      StoreBig32(record, record_field::SecondValue, uniform(1, 10001));
      break;
    default:
      StoreBig32(record, record_field::SecondValue, someFrequency());
  }
  if (uniform(0, 3) != 0) {
    static constexpr char Alphabet[] = "ABCxyz019 -/;\"*\x7F";
    for (int i = 0; i < record_field::NameLength; ++i) {
      record[record_field::Name + i] =
          uniform(0, 9) == 0 ? 0xFF : static_cast<std::uint8_t>(Alphabet[uniform(0, 15)]);
    }
  }
  return record;
}

TEST(RoundTripTest, GeneratedRecordsComeBackAsTheirRows) {
  std::mt19937 random(857);
  int unchanged = 0;
  for (int i = 0; i < 50000; ++i) {
    const ChannelRecord record = RandomRecord(random);
    const int n = 1 + i % ChannelCount;
    const std::string row = RowOf(record, n);
    ASSERT_EQ(row.size(), RowLength);
    SCOPED_TRACE(row);
    const Columns columns = ColumnsOf(row);

    const Trip trip = SendBack(row, n);
    EXPECT_EQ(trip.plan.fields.separators, 8);
    EXPECT_EQ(trip.plan.fields[Column::Number], ColumnText(row, Column::Number));
    // Mod is never blank, so only a frequency outside the limits leaves the row incomplete;
    // the upload then clears the channel, except channel 1, which it never clears.
    const bool noFrequency = Trim(columns.frequenz).empty();
    ASSERT_EQ(trip.plan.fields.incomplete, noFrequency);
    if (noFrequency) {
      EXPECT_EQ(trip.plan.action, n == 1 ? RowAction::Refuse : RowAction::Clear);
      continue;
    }
    ASSERT_EQ(trip.plan.action, RowAction::Write) << trip.plan.reason;

    Columns expected = ExpectedBack(columns);
    ASSERT_EQ(trip.rowBack, WithColumns(row, expected));
    if (trip.rowBack == row) ++unchanged;
    // The row that came back travels by the same rules.
    expected = ExpectedBack(ColumnsOf(trip.rowBack));
    ASSERT_EQ(SendBack(trip.rowBack, n).rowBack, WithColumns(trip.rowBack, expected));
  }
  // The generator must mostly produce rows that come back unchanged, or it tests little.
  EXPECT_GT(unchanged, 5000);
}

// Where the row comes back but the record does not: the table does not carry everything.
TEST(RoundTripTest, WhatTheRowDoesNotCarry) {
  auto record = [](std::uint8_t b0, std::uint8_t b1, std::uint32_t f, std::uint32_t v) {
    ChannelRecord r = RecordTemplate;
    r[0] = b0;
    r[1] = b1;
    StoreBig32(r, record_field::Frequency, f);
    StoreBig32(r, record_field::SecondValue, v);
    return r;
  };

  // A shift channel's offset is not in the table: it comes back as the band's default.
  const ChannelRecord shift = record(0x45, 0x44, 14550000, 12345);
  const std::string shiftRow = RowOf(shift, 12);
  EXPECT_EQ(shiftRow, "M; ;012;FM ;14550000;      -R;   ;        ; ");
  char separator = '\0';
  const ChannelRecord shiftBack = PlanRow(shiftRow, separator).image;
  EXPECT_EQ(LoadBig32(shiftBack, record_field::SecondValue), 60000u);
  EXPECT_EQ(RowOf(shiftBack, 12), shiftRow);

  // Narrow FM in the broadcast band shows as WFM, which does not set the narrow flag.
  const ChannelRecord wideNarrow = record(0x45, 0x0A, 10000000, 0);
  const std::string wideRow = RowOf(wideNarrow, 3);
  EXPECT_EQ(ColumnText(wideRow, Column::Mode), "WFM");
  const ChannelRecord wideBack = PlanRow(wideRow, separator).image;
  EXPECT_EQ(record_field::NarrowFlag.Get(wideBack), 0u);
  EXPECT_EQ(RowOf(wideBack, 3), wideRow);

  // A ";" in the name adds a separator: the name ends there and the n mark is lost.
  ChannelRecord semicolon = record(0x85, 0x24, 14550000, 0);
  const std::string name = "AB;CD   ";
  std::copy(name.begin(), name.end(), semicolon.begin() + record_field::Name);
  const std::string semicolonRow = RowOf(semicolon, 7);
  EXPECT_EQ(semicolonRow, "M; ;007;FM ;14550000;        ;   ;AB;CD   ;*");
  const RowFields fields = SplitTableLine(semicolonRow, separator);
  EXPECT_EQ(fields[Column::Name], "AB");
  EXPECT_EQ(fields[Column::NameMark], "CD   ;*");
  EXPECT_EQ(RowOf(PlanRow(semicolonRow, separator).image, 7),
            "M; ;007;FM ;14550000;        ;   ;AB      ; ");
}

}  // namespace
}  // namespace kanalkit

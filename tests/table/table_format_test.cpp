/*
 * Pins the exact text of table rows. Hand-built records go through DecodeChannelRecord into a
 * Channel, and ComposeChannelRow turns a channel number and that Channel, or a null pointer for a
 * channel not in use, into one row. Expected rows are written out in full or built from
 * RowTemplate and LayoutOf, so a change of width, padding or order shows up here.
 */
#include "table/table_format.h"

#include <gtest/gtest.h>

namespace kanalkit {
namespace {

// Bytes not passed in stay zero. Bit 6 of b0 means no own label, so 0x45 and 0x41 give a blank
// name column, while 0x85 clears it and lets the name through.
ChannelRecord Record(std::uint8_t b0, std::uint8_t b1, std::uint8_t b5, std::uint32_t f,
                     std::uint32_t v) {
  ChannelRecord record{};
  record[0] = b0;
  record[1] = b1;
  record[5] = b5;
  StoreBig32(record, record_field::Frequency, f);
  StoreBig32(record, record_field::SecondValue, v);
  return record;
}

TEST(TableFormatTest, ComposesTheWorkedExamples) {
  const Channel fmShift = DecodeChannelRecord(Record(0x45, 0x44, 0x00, 14550000, 0));
  const Channel usbSplit = DecodeChannelRecord(Record(0x41, 0xC0, 0x08, 1420000, 1423000));
  const Channel splitToZero = DecodeChannelRecord(Record(0x41, 0xC0, 0x08, 365000, 0));
  ChannelRecord marked = Record(0x85, 0x04, 0x00, 12345, 0);
  marked[2] = 0x80;
  const std::string name = "REL;AIS ";
  std::copy(name.begin(), name.end(), marked.begin() + record_field::Name);
  const Channel markedColumns = DecodeChannelRecord(marked);

  struct Case {
    int n;
    const Channel* columns;
    const char* row;
  } const cases[] = {
      {5, nullptr, "M; ;005;   ;        ;        ;   ;        ; "},
      {201, nullptr, "P; ;201;   ;        ;        ;   ;        ; "},
      {200, nullptr, "M; ;200;   ;        ;        ;   ;        ; "},
      {210, nullptr, "P; ;210;   ;        ;        ;   ;        ; "},
      {1, nullptr, "M; ;001;   ;        ;        ;   ;        ; "},
      {12, &fmShift, "M; ;012;FM ;14550000;      -R;   ;        ; "},
      {13, &usbSplit, "M; ;013;USB; 1420000; 1423000;USB;        ; "},
      {14, &splitToZero, "M; ;014;USB;  365000;        ;USB;        ; "},
      // A ";" in the name is written as it is and makes a ninth separator.
      {99, &markedColumns, "M;*;099;FM ;   12345;        ;   ;REL;AIS ;*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const std::string row = ComposeChannelRow(c.n, c.columns);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(row.size(), RowLength);
  }
}

TEST(TableFormatTest, EmptyRadioRowsDifferOnlyInKindAndNumber) {
  for (int n = 1; n <= ChannelCount; ++n) {
    SCOPED_TRACE(n);
    const std::string row = ComposeChannelRow(n, nullptr);
    std::string expected(RowTemplate);
    expected[0] = n > 200 ? 'P' : 'M';
    // Pads the number to its three places: 7 becomes "007", 42 becomes "042" and 210 stays as it
    // is.
    expected.replace(LayoutOf(Column::Number).start, LayoutOf(Column::Number).width,
                     std::string(n < 10    ? "00"
                                 : n < 100 ? "0"
                                           : "") +
                         std::to_string(n));
    EXPECT_EQ(row, expected);
  }
}

// Text loses its end but a number loses its leading digits: "LONGNAME1" becomes "LONGNAME",
// 123456789 becomes "23456789". The row keeps its length either way.
TEST(TableFormatTest, ValuesTooWideForTheirColumnsCannotShiftTheRow) {
  Channel odd;
  odd.wide = odd.narrow = true;  // "WFMN"
  odd.frequency = 123456789;     // the last eight digits
  odd.name = "LONGNAME1";
  odd.nameMark = true;
  EXPECT_EQ(ComposeChannelRow(7, &odd), "M; ;007;WFM;23456789;        ;   ;LONGNAME;*");
}

TEST(TableFormatTest, HeaderAndNames) {
  // The titles are padded to the column widths, so the header's separators stand at the same
  // positions as a row's.
  EXPECT_EQ(TableHeader, "m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n");
  EXPECT_STREQ(TableFileName, "KANALKIT.CSV");
  EXPECT_STREQ(TableBackupName, "KANALKIT.BAK");
}

}  // namespace
}  // namespace kanalkit

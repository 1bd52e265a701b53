/*
 * Checks how the bytes of a channel record turn into a Channel and then into the text of a table
 * row. The table-driven cases name only the bytes that matter: MakeRecord puts them into a zeroed
 * record, DecodeChannelRecord decodes it, and Joined renders the row and keeps the columns under
 * test. The last two tests look at the Channel itself, because a blank column cannot tell a
 * missing value from one the row merely hides.
 */
#include "codec/channel.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "table/table_format.h"

namespace kanalkit {
namespace {

// A sparse record: whatever a case leaves out stays zero, which decodes as LSB, simplex, no
// frequency and a blank name.
struct Bytes {
  // Pairs of byte index and value. The list only refers to its pairs, so copying a Bytes does not
  // keep them alive longer.
  std::initializer_list<std::pair<int, std::uint8_t>> set;
  std::uint32_t frequency = 0;
  std::uint32_t second = 0;
  std::string_view name = "";
};

// The name may hold at most eight bytes, since it starts at byte 20 of 28 and its length is not
// checked here. A shorter name leaves zero bytes behind it, which the row shows as blanks.
ChannelRecord MakeRecord(const Bytes& b) {
  ChannelRecord record{};
  StoreBig32(record, record_field::Frequency, b.frequency);
  StoreBig32(record, record_field::SecondValue, b.second);
  for (std::size_t i = 0; i < b.name.size(); ++i) {
    record[record_field::Name + i] = static_cast<std::uint8_t>(b.name[i]);
  }
  // Single bytes go in last, so a case can override part of a number or name stored above.
  for (const auto& [index, value] : b.set) record[index] = value;
  return record;
}

// The columns of the table row joined with "|", so that a failure shows every column at once.
std::string Joined(const Channel& channel) {
  // Channel number 1 is arbitrary: the number column is not among those joined.
  const std::string row = ComposeChannelRow(1, &channel);
  std::string joined;
  for (const Column column : {Column::SkipMark, Column::Mode, Column::Frequency, Column::Duplex,
                              Column::SplitMode, Column::Name, Column::NameMark}) {
    // The skip mark is a blank or "*", never empty text, so from the second column on the bar is
    // always added.
    joined += std::string(joined.empty() ? "" : "|") + std::string(ColumnText(row, column));
  }
  return joined;
}

// The top two bits of byte 1 choose the duplex: 0x40 is "-R", 0x80 is "+R" and 0xC0 a split, whose
// partner fills the Duplex column. Bits 5 to 3 of byte 5 hold the split mode: 0xD7 gives 2, shown
// as CW, and 0x28 gives 5, which repeats the channel's own mode text, USB for a USB channel and
// WFM for a wide FM one. Band 2 in the low bits of byte 1 turns FM into WFM but leaves USB alone.
TEST(ChannelTest, DecodesTheWorkedExamples) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* expected;  // s|Mod|Frequenz|Duplex|second Mod|Name|n
  } const cases[] = {
      {"all zero", {}, " |LSB|        |        |   |        | "},
      {"145.5 MHz", {{}, 14550000}, " |LSB|14550000|        |   |        | "},
      {"7.05 MHz", {{}, 705000}, " |LSB|  705000|        |   |        | "},
      {"just above the lower limit", {{}, 10001}, " |LSB|   10001|        |   |        | "},
      {"just below the upper limit", {{}, 46999999}, " |LSB|46999999|        |   |        | "},
      // Both limits belong to the range: what the upload writes reads back.
      {"the lower limit", {{}, 10000}, " |LSB|   10000|        |   |        | "},
      {"the upper limit", {{}, 47000000}, " |LSB|47000000|        |   |        | "},
      {"just below the lower limit is blank", {{}, 9999}, " |LSB|        |        |   |        | "},
      {"just above the upper limit is blank",
       {{}, 47000001},
       " |LSB|        |        |   |        | "},
      {"all ones is blank", {{}, 0xFFFFFFFFu}, " |LSB|        |        |   |        | "},
      {"shift down hides the offset",
       {{{1, 0x40}}, 14550000, 0x12345678},
       " |LSB|14550000|      -R|   |        | "},
      {"shift up", {{{1, 0x80}}, 14550000}, " |LSB|14550000|      +R|   |        | "},
      {"split", {{{1, 0xC0}}, 0, 14550000}, " |LSB|        |14550000|LSB|        | "},
      {"split to 0 keeps the second Mod",
       {{{1, 0xC0}, {5, 0x20}}},
       " |LSB|        |        |AM |"
       "        | "},
      {"split to the upper limit",
       {{{1, 0xC0}}, 0, 47000000},
       " |LSB|        |47000000|LSB|"
       "        | "},
      {"split above the upper limit",
       {{{1, 0xC0}}, 0, 47000001},
       " |LSB|        |        |LSB|"
       "        | "},
      {"split to 1", {{{1, 0xC0}}, 0, 1}, " |LSB|        |       1|LSB|        | "},
      {"wide FM", {{{0, 0x05}, {1, 0x02}}}, " |WFM|        |        |   |        | "},
      {"narrow FM", {{{0, 0x05}, {1, 0x08}}}, " |FMN|        |        |   |        | "},
      {"wide and narrow cut to WFM",
       {{{0, 0x05}, {1, 0x0A}}},
       " |WFM|        |        |   |"
       "        | "},
      {"band 2 adds nothing to USB",
       {{{0, 0x01}, {1, 0x0A}}},
       " |USB|        |        |   |"
       "        | "},
      {"CW is padded", {{{0, 0x02}}}, " |CW |        |        |   |        | "},
      {"split mode 5 repeats USB",
       {{{0, 0x01}, {1, 0xC0}, {5, 0x28}}, 1420000, 1423000},
       " |USB| 1420000| 1423000|USB|        | "},
      {"split mode 4 shows AM",
       {{{0, 0x01}, {1, 0xC0}, {5, 0x20}}, 1420000, 1423000},
       " |USB| 1420000| 1423000|AM |        | "},
      {"FM split partner repeats WFM",
       {{{0, 0x05}, {1, 0xC2}, {5, 0x2F}}, 10000000, 10100000},
       " |WFM|10000000|10100000|WFM|        | "},
      {"split mode bits 7-6 and 2-0 ignored",
       {{{1, 0xC0}, {5, 0xD7}}, 0, 5},
       " |LSB|        |"
       "       5|CW |"
       "        | "},
      {"five letters then 0xFF",
       {{}, 0, 0, "ABCDE\xFF\xFF\xFF"},
       " |LSB|        |        |   |"
       "ABCDE   | "},
      {"no name with the name flag",
       {{{0, 0x40}}, 0, 0, "ABCDEFGH"},
       " |LSB|        |        |"
       "   |        | "},
      {"unprintables blank, ; and 127 pass",
       {{}, 0, 0, "\x1F;\x7F \x80\xE4z\x20"},
       " |LSB|        |        |   | ;\x7F   z | "},
      {"n mark with its name",
       {{{0, 0x80}}, 0, 0, "NAME    "},
       " |LSB|        |        |   |"
       "NAME    |*"},
      {"s mark", {{{2, 0x80}}}, "*|LSB|        |        |   |        | "},
      {"uninterpreted bits change nothing",
       {{{0, 0x38}, {1, 0x30}, {2, 0x7F}, {3, 0xFF}, {4, 0xFF}, {6, 0xFF}, {11, 0xFF}}},
       " |LSB|        |        |   |        | "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Joined(DecodeChannelRecord(MakeRecord(c.bytes))), c.expected);
  }
}

// The row shows blanks for these fields; here the optionals themselves must be empty, so that a
// caller cannot take an out-of-range number for a real one.
TEST(ChannelTest, FieldsTheRecordCannotGiveAreLeftOut) {
  ChannelRecord record{};
  record[0] = 0x45;  // FM, no name
  record[1] = 0xC0;  // split
  // 5 lies below the lower limit of 10000, so the channel has no frequency even though the bytes
  // are not zero.
  StoreBig32(record, record_field::Frequency, 5);
  // Only 0 will do here: a split partner is not held to the lower limit, and a value of 1 would be
  // shown.
  StoreBig32(record, record_field::SecondValue, 0);
  const Channel channel = DecodeChannelRecord(record);
  EXPECT_EQ(channel.modeCode, FmModeCode);
  EXPECT_FALSE(channel.frequency);
  // The duplex stays Split without a partner, because it comes from byte 1 alone.
  EXPECT_EQ(channel.duplex, Duplex::Split);
  EXPECT_FALSE(channel.splitFrequency);
  EXPECT_FALSE(channel.name);
  // ModeText gives the bare text; the padding to three characters is added when the row is
  // composed.
  EXPECT_EQ(ModeText(channel), "FM");
}

// Bytes 16 to 19 mean what the duplex code says: the offset of a shift, the partner of a split.
TEST(ChannelTest, TheSecondValueIsTheOffsetOfAShiftAndTheFrequencyOfASplit) {
  struct Case {
    std::uint8_t byte1;
    Duplex duplex;
    std::uint32_t offset;
    std::optional<std::uint32_t> split;
  } const cases[] = {
      {0x00, Duplex::Simplex, 0, std::nullopt},
      {0x40, Duplex::ShiftDown, 760000, std::nullopt},
      {0x80, Duplex::ShiftUp, 760000, std::nullopt},
      {0xC0, Duplex::Split, 0, 760000},
  };
  for (const Case& c : cases) {
    // Both numbers stay the same in all four cases, so any difference in the result comes from
    // byte 1. 760000 counts steps of 10 Hz, that is 7.6 MHz, and is also within the range of a
    // split frequency.
    const Channel channel = DecodeChannelRecord(MakeRecord({{{1, c.byte1}}, 43905000, 760000}));
    // A std::uint8_t would be printed as a character, so it is widened to show its number.
    EXPECT_EQ(channel.duplex, c.duplex) << int{c.byte1};
    EXPECT_EQ(channel.shiftOffset, c.offset) << int{c.byte1};
    // An empty optional is not equal to one holding 0, so a simplex or shift channel must give no
    // split frequency at all.
    EXPECT_EQ(channel.splitFrequency, c.split) << int{c.byte1};
  }
}

}  // namespace
}  // namespace kanalkit

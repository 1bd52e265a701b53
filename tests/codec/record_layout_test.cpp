#include "codec/record_layout.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace kanalkit {
namespace {

struct Bytes {
  std::initializer_list<std::pair<int, std::uint8_t>> set;
  std::uint32_t frequency = 0;
  std::uint32_t second = 0;
  std::string_view name = "";
};

ChannelRecord MakeRecord(const Bytes& b) {
  ChannelRecord record{};
  StoreBig32(record, record_field::Frequency, b.frequency);
  StoreBig32(record, record_field::SecondValue, b.second);
  for (std::size_t i = 0; i < b.name.size(); ++i) {
    record[record_field::Name + i] = static_cast<std::uint8_t>(b.name[i]);
  }
  for (const auto& [index, value] : b.set) record[index] = value;
  return record;
}

// The columns joined with "|", so that a failure shows every column at once.
std::string Joined(const ChannelColumns& c) {
  return c.s + "|" + c.mod + "|" + c.frequenz + "|" + c.duplex + "|" + c.secondMod + "|" + c.name +
         "|" + c.n;
}

TEST(RecordLayoutTest, AddressesOfRecordsAndMapBits) {
  EXPECT_EQ(ChannelRecordAddress(1), 1348);
  EXPECT_EQ(ChannelRecordAddress(210), 7200);
  EXPECT_EQ(ChannelRecordAddress(210) + RecordLength - 1, 7227);

  struct Case {
    int n, address, bit;
  } const cases[] = {{1, 1294, 0}, {8, 1294, 7}, {9, 1295, 0}, {209, 1320, 0}, {210, 1320, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const UsedLocation location = ChannelUsedLocation(c.n);
    EXPECT_EQ(location.address, c.address);
    EXPECT_EQ(location.bit, c.bit);
  }
}

TEST(RecordLayoutTest, BigEndianNumbers) {
  ChannelRecord record{};
  StoreBig32(record, 12, 14550000);
  EXPECT_EQ(record[12], 0x00);
  EXPECT_EQ(record[13], 0xDE);
  EXPECT_EQ(record[14], 0x03);
  EXPECT_EQ(record[15], 0xF0);
  StoreBig32(record, 16, 0xFEDCBA98u);
  EXPECT_EQ(LoadBig32(record, 16), 0xFEDCBA98u);
  EXPECT_EQ(record[16], 0xFE);
}

TEST(RecordLayoutTest, DecodesTheWorkedExamples) {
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
      {"the lower limit is blank", {{}, 10000}, " |LSB|        |        |   |        | "},
      {"the upper limit is blank", {{}, 47000000}, " |LSB|        |        |   |        | "},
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

}  // namespace
}  // namespace kanalkit

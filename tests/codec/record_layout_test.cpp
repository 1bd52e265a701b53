/*
 * Checks the arithmetic that places channels in the radio's memory, the byte order of stored
 * numbers, and which bytes an upload may change. Records and map bits are expected at their read
 * addresses, while the upload rule is tested with storage addresses, which are one higher.
 */
#include "codec/record_layout.h"

#include <gtest/gtest.h>

namespace kanalkit {
namespace {

TEST(RecordLayoutTest, AddressesOfRecordsAndMapBits) {
  EXPECT_EQ(ChannelRecordAddress(1), 1348);
  // Records are 28 bytes apart: 1348 + 209 * 28 = 7200.
  EXPECT_EQ(ChannelRecordAddress(210), 7200);
  EXPECT_EQ(ChannelRecordAddress(210) + RecordLength - 1, 7227);

  struct Case {
    int n, address, bit;
  } const cases[] = {{1, 1294, 0}, {8, 1294, 7}, {9, 1295, 0}, {209, 1320, 0}, {210, 1320, 1}};
  // Eight channels share a map byte, lowest bit first: channel 210 is 209 places after the first,
  // so byte 26 and bit 1, at 1294 + 26 = 1320.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(UsedMapBase + ChannelUsedLocation(c.n).q, c.address);
    EXPECT_EQ(UsedBitAt(c.n).Value() - 1, c.address);
    EXPECT_EQ(ChannelUsedLocation(c.n).bit, c.bit);
  }
}

TEST(RecordLayoutTest, BigEndianNumbers) {
  ChannelRecord record{};
  // 14550000 is 0x00DE03F0, stored with the highest byte first.
  StoreBig32(record, 12, 14550000);
  EXPECT_EQ(record[12], 0x00);
  EXPECT_EQ(record[13], 0xDE);
  EXPECT_EQ(record[14], 0x03);
  EXPECT_EQ(record[15], 0xF0);
  // With its top bit set, this value would come back changed if a byte were sign-extended on
  // loading.
  StoreBig32(record, 16, 0xFEDCBA98u);
  EXPECT_EQ(LoadBig32(record, 16), 0xFEDCBA98u);
  EXPECT_EQ(record[16], 0xFE);
}

TEST(RecordLayoutTest, FrequencyLimitsContainBothEdges) {
  EXPECT_FALSE(FrequencyLimits.Contains(9999));
  EXPECT_TRUE(FrequencyLimits.Contains(10000));
  EXPECT_TRUE(FrequencyLimits.Contains(47000000));
  EXPECT_FALSE(FrequencyLimits.Contains(47000001));
  EXPECT_FALSE(FrequencyLimits.Contains(-10000));
}

// Storage addresses: map byte g is stored at 1295 + g, record byte k of channel n at
// 1349 + 28 (n - 1) + k.
TEST(RecordLayoutTest, UploadStoresOnlyMapBytesAndWrittenRecordBytes) {
  struct Case {
    int storedAt;
    bool allowed;
  } const cases[] = {
      {1294, false}, {1295, true},  {1321, true},  {1322, false}, {1348, false},  {1349, true},
      {1354, true},  {1355, false}, {1360, false}, {1361, true},  {1376, true},   {1377, true},
      {7201, true},  {7228, true},  {7229, false}, {0, false},    {65535, false},
  };
  // The cases step over each edge: 1355 to 1360 are bytes 6 to 11 of channel 1, 1377 is the first
  // byte of channel 2, and 7228 the last of channel 210.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedAt);
    EXPECT_EQ(IsUploadStore(c.storedAt), c.allowed);
  }
}

}  // namespace
}  // namespace kanalkit

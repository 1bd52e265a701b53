/*
 * Checks the file that keeps a readout's used map and channel records, and its tie to the table
 * written with them. SampleImage builds a small memory, which the tests encode, damage or decode
 * again. Length and checksum of the table travel in the file's head, so that a later reader can
 * tell whether a table is still the one from the readout.
 */
#include "table/record_file.h"

#include <gtest/gtest.h>

namespace kanalkit {
namespace {

ChannelMemoryImage SampleImage() {
  ChannelMemoryImage image;
  ChannelUsedMap map{};
  // Bit 0 is channel 1, so channel 210 is bit 1 of byte 26, since 26 * 8 + 1 = 209; bits 2 to 7
  // there have no channel.
  map[0] = 0x05;   // channels 1 and 3
  map[26] = 0xFE;  // channel 210 and the six bits that belong to no channel
  image.map = UsedMap(map);
  // Each byte depends on channel and position, so swapped records or bytes would show.
  for (int n : {1, 3, 210}) {
    for (int k = 0; k < RecordLength; ++k)
      image.records[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(k)] =
          static_cast<std::uint8_t>(n + 7 * k);
  }
  image.tableLength = 9707;
  image.tableChecksum = 0xA1B2C3D4;
  return image;
}

TEST(RecordFileTest, KeepsTheMapAndTheRecordsReadAndNothingElse) {
  ChannelMemoryImage image = SampleImage();
  image.records[1].fill(0x55);  // channel 2 is empty: its slot was never read
  const std::string bytes = EncodeRecordFile(image);
  ASSERT_EQ(bytes.size(), RecordFileLength);
  // The sixteenth byte is the format version.
  EXPECT_EQ(bytes.substr(0, 16), std::string("KANALKIT MEM\r\n\x1A\x01", 16));
  // The table length 9707 is 0x25EB, stored high byte first and followed by the checksum.
  EXPECT_EQ(bytes.substr(16, 12), std::string("\0\0\0\0\0\0\x25\xEB\xA1\xB2\xC3\xD4", 12));
  EXPECT_EQ(static_cast<unsigned char>(bytes[28 + 26]), 0xFE);
  // The map's 27 bytes follow the 28 of the head, so records start at 55. Channel 210's last byte
  // is 399 - 256 = 143.
  EXPECT_EQ(static_cast<unsigned char>(bytes[55 + 28 * 209 + 27]), 210 + 7 * 27 - 256);

  StringSource source(bytes);
  const Result<ChannelMemoryImage> read = DecodeRecordFile(source);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->map, image.map);
  EXPECT_EQ(read->tableLength, image.tableLength);
  EXPECT_EQ(read->tableChecksum, image.tableChecksum);
  for (int n = 1; n <= ChannelCount; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(read->InUse(n), n == 1 || n == 3 || n == 210);
    // Channel 2 was filled with 0x55 but is not in use, so it has to come back as zeros.
    EXPECT_EQ(read->Record(n), read->InUse(n) ? image.Record(n) : ChannelRecord{});
  }
  EXPECT_EQ(read->ChannelsInUse(), 3);
}

TEST(RecordFileTest, RefusesWhatIsNotAWholeRecordFileOfThisFormat) {
  const std::string good = EncodeRecordFile(SampleImage());
  std::string flipped = good;
  // Length and head stay right, so only a check over the contents can notice this.
  flipped[55 + 28 * 2 + 7] ^= 0x01;  // one bit of channel 3's tone code
  std::string newer = good;
  newer[15] = 2;
  std::string textMode = good;  // CR LF made LF by a copy in text mode
  textMode.erase(12, 1);
  struct Case {
    std::string bytes;
    const char* problem;
  } const cases[] = {
      {"", "keine Speicherdatei von kanalkit"},
      {"m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\n", "keine Speicherdatei von kanalkit"},
      {good.substr(0, good.size() - 1), "beschädigt"},
      {good + '\0', "beschädigt"},
      {flipped, "beschädigt"},
      {textMode, "beschädigt"},
      {newer, "neueren Version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    StringSource source(c.bytes);
    const Result<ChannelMemoryImage> read = DecodeRecordFile(source);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().find(c.problem), std::string::npos) << read.error();
  }
}

TEST(RecordFileTest, BelongsOnlyToTheTableItsReadoutWrote) {
  const std::string table = "m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\nM; ;001;FM \r\n";
  TableFingerprint fingerprint;
  fingerprint.Add(table);
  ChannelMemoryImage image = SampleImage();
  image.tableLength = fingerprint.Length();
  image.tableChecksum = fingerprint.Checksum();
  std::string edited = table;
  // The fifth byte from the end is the F before "M ", CR and LF. The length stays the same, so the
  // checksum alone has to tell the tables apart.
  edited[table.size() - 5] = 'A';  // FM made AM
  for (const auto& [bytes, belongs] : std::vector<std::pair<std::string, bool>>{
           {table, true}, {edited, false}, {table + "\r\n", false}, {table.substr(1), false}}) {
    StringSource source(bytes);
    EXPECT_EQ(RecordFileBelongsTo(image, source), belongs) << bytes;
  }
}

TEST(RecordFileTest, NamedAfterItsTable) {
  // A .CSV ending in any case is replaced, other names get .MEM appended, and a bare .CSV counts
  // as a name without an ending.
  EXPECT_EQ(RecordFileNameOf("KANALKIT.CSV"), "KANALKIT.MEM");
  EXPECT_EQ(RecordFileNameOf("FT_club.csv"), "FT_club.MEM");
  EXPECT_EQ(RecordFileNameOf("KANALKIT.BAK"), "KANALKIT.BAK.MEM");
  EXPECT_EQ(RecordFileNameOf(".CSV"), ".CSV.MEM");
}

}  // namespace
}  // namespace kanalkit

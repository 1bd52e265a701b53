#include "transfer/restore.h"

#include "fakes/fake_fixture.h"

namespace kanalkit {
namespace {

using fakes::MarkedInUse;
using fakes::StoredByte;

// Written out here on its own: the 27 map bytes and every byte of the 210 records.
// The used map, the filled map and the records.
bool InChannelMemory(int address) { return address >= 1295 && address < 1349 + 210 * 28; }

ChannelRecord RecordOf(int seed) {
  ChannelRecord record{};
  for (std::size_t k = 0; k < record.size(); ++k)
    record[k] = static_cast<std::uint8_t>(seed * 11 + static_cast<int>(k) * 7);
  return record;
}

class RestoreTest : public fakes::FakesTest {
 protected:
  TransferOutcome Restore(const ChannelMemoryImage& image, bool fast) {
    CatLink link(radio, clock, nullptr);
    link.SetFast(fast);
    EXPECT_EQ(link.Open({ComPort(1), CatSpeed::Baud9600}).status, OpenStatus::Ok);
    radio.frames.clear();
    WindowView view(window);
    return RestoreAllChannels(link, image, view);
  }
  // The file holds channels 1, 2, 9 and 210; the radio 1, 3 (not in the file), 9 and 209, with
  // other bytes, the six map bits past channel 210 and bytes outside channel memory set.
  ChannelMemoryImage Prepare() {
    ChannelMemoryImage image;
    for (int n : {1, 2, 9, 210}) {
      image.map.Mark(n);
      image.records[static_cast<std::size_t>(n - 1)] = RecordOf(n);
    }
    for (int n : {1, 3, 9, 209}) fakes::PutChannel(radio, n, RecordOf(100 + n));
    radio.memory[UsedMapByteAt(26).Value()] |= 0xA8;
    radio.memory[1294] = 0x77;
    radio.memory[1349 + 210 * 28] = 0x66;
    return image;
  }
};

TEST_F(RestoreTest, WritesEveryByteItHoldsAndNothingOutsideChannelMemory) {
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast" : "normal");
    Fresh();
    const ChannelMemoryImage image = Prepare();
    const auto before = radio.memory;
    const TransferOutcome outcome = Restore(image, fast);
    EXPECT_EQ(outcome.end, TransferEnd::Done);
    EXPECT_EQ(outcome.channelsWritten, 4);
    EXPECT_EQ(outcome.channelsCleared, 2);  // 3 and 209; the others were empty already
    for (int n = 1; n <= ChannelCount; ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(MarkedInUse(radio, n), image.InUse(n));
      if (!image.InUse(n)) continue;
      // Every channel restored is filled too, also 2 and 210, whose slots were not.
      EXPECT_TRUE(radio.memory[FilledBitAt(n).Value()] >> ChannelUsedLocation(n).bit & 1);
      for (int k = 0; k < RecordLength; ++k)
        EXPECT_EQ(StoredByte(radio, n, k), image.Record(n)[static_cast<std::size_t>(k)]) << k;
    }
    // Channels 3 and 209 keep their records, only their map bits go.
    EXPECT_EQ(StoredByte(radio, 3, 6), RecordOf(103)[6]);
    EXPECT_EQ(radio.memory[UsedMapByteAt(26).Value()] & 0xFC,
              before[UsedMapByteAt(26).Value()] & 0xFC);
    for (int address = 0; address < 65536; ++address) {
      if (!InChannelMemory(address)) {
        EXPECT_EQ(radio.memory[address], before[address]) << address;
      }
    }
    for (const CommandFrame& f : radio.frames) {
      const int address = f[0] * 256 + f[1];
      if (f[4] == 0xBC) {
        EXPECT_TRUE(InChannelMemory(address) && InChannelMemory(address + 1)) << address;
      }
    }
  }
}

TEST_F(RestoreTest, ARadioThatFallsSilentEndsWithTheChannelBeingWritten) {
  const ChannelMemoryImage image = Prepare();
  // The two maps, channel 1 (never cleared), inside channel 2.
  radio.silentFromFrame = 28 + 28 + 17 + 5;
  const TransferOutcome outcome = Restore(image, false);
  EXPECT_EQ(outcome.end, TransferEnd::NoAnswer);
  EXPECT_EQ(outcome.channel, 2);
  EXPECT_EQ(outcome.portLabel, "COM1");
  EXPECT_FALSE(MarkedInUse(radio, 2));  // never marked in use half written
}

}  // namespace
}  // namespace kanalkit

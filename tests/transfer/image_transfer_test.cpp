#include <random>

#include "fakes/fake_fixture.h"
#include "fakes/results.h"
#include "transfer/image_backup.h"
#include "transfer/image_restore.h"

namespace kanalkit {
namespace {

const std::string Data = std::string(KANALKIT_TEST_DATA) + "/real-memory/";

// Written out here on its own: EEPROM 0x050F to 0x1C3C.
bool InChannelMemory(int address) { return address >= 0x050F && address <= 0x1C3C; }

ChirpImage ChirpsImage(const char* name) {
  const Result<ChirpImage> image = DecodeChirpImage(fakes::ReadFile(Data + name));
  EXPECT_TRUE(image) << fakes::ReasonOf(image);
  return image.value_or(ChirpImage{});
}

void Load(fakes::FakeRadio& radio, const char* eeprom) {
  const std::string bytes = fakes::ReadFile(Data + eeprom);
  ASSERT_EQ(bytes.size(), radio.memory.size());
  for (std::size_t a = 0; a < bytes.size(); ++a)
    radio.memory[a] = static_cast<std::uint8_t>(bytes[a]);
}

class ImageTransferTest : public fakes::FakesTest {
 protected:
  TransferOutcome Backup(bool fast, ImageBackup& backup, ModelChoice choice = {}) {
    CatLink& l = OpenLink({CatSpeed::Baud38400, fast});
    WindowView view(window);
    return ReadWholeImage(l, view, choice, backup);
  }
  TransferOutcome Restore(bool fast, const ChirpImage& image) {
    CatLink& l = OpenLink({CatSpeed::Baud38400, fast});
    WindowView view(window);
    return RestoreImage(l, image, view);
  }
  int Writes() const {
    int writes = 0;
    for (const CommandFrame& f : radio.frames) writes += f[4] == 0xBC;
    return writes;
  }
};

// The backup of each real memory is CHIRP's own image of it, byte for byte, in both modes and
// on each line's habits; it only reads, and the fast mode reads pairs at even addresses.
TEST_F(ImageTransferTest, TheBackupOfTheRealMemoryIsChirpsImage) {
  struct Case {
    const char* eeprom;
    const char* image;
    ImageModel model;
  } const cases[] = {
      {"ft857-eu.eeprom", "Yaesu_FT-857_897.img", ImageModel::Standard},
      {"ft857-us.eeprom", "Yaesu_FT-857_897_US.img", ImageModel::Us},
  };
  for (const Case& c : cases) {
    for (const fakes::LineHabits& habits : fakes::StandardHabits) {
      for (bool fast : {false, true}) {
        SCOPED_TRACE(std::string(c.eeprom) + (fast ? " fast, " : " normal, ") + habits.what);
        Fresh();
        fakes::Apply(fakes, habits);
        Load(radio, c.eeprom);
        const auto before = radio.memory;
        ImageBackup backup;
        const TransferOutcome outcome = Backup(fast, backup);
        ASSERT_EQ(outcome.end, TransferEnd::Done);
        EXPECT_EQ(backup.decision.model, c.model);
        EXPECT_TRUE(backup.decision.recognised);
        EXPECT_EQ(backup.image.bytes, ChirpsImage(c.image).bytes);
        EXPECT_EQ(outcome.channelsRead, 1);
        EXPECT_EQ(Writes(), 0);
        EXPECT_EQ(radio.memory, before);
        for (const CommandFrame& f : radio.frames) {
          if (fast) {
            ASSERT_EQ(f[1] % 2, 0) << "a fast read at an odd address";
          }
        }
      }
    }
  }
}

// A jumper word of neither sample: the standard layout, said to be a guess; the owner's choice
// reads the US layout whatever the word.
TEST_F(ImageTransferTest, AnUnknownJumperWordIsAGuessTheOwnerCanOverrule) {
  for (const ModelChoice choice : {ModelChoice::FromJumperWord, ModelChoice::Us}) {
    Fresh();
    Load(radio, "ft857-us.eeprom");
    radio.memory[0x0004] = 0x12;
    ImageBackup backup;
    ASSERT_EQ(Backup(true, backup, choice).end, TransferEnd::Done);
    const bool chosen = choice == ModelChoice::Us;
    EXPECT_EQ(backup.decision.recognised, chosen);
    EXPECT_EQ(backup.image.model, chosen ? ImageModel::Us : ImageModel::Standard);
    EXPECT_EQ(backup.image.JumperWord()[0], 0x12);
    EXPECT_EQ(backup.image.bytes.size(), chosen ? 7481u : 7341u);
  }
}

// One bad answer anywhere: the backup is CHIRP's image all the same, or it ends with 798; it is
// never complete with a wrong byte.
TEST_F(ImageTransferTest, ABitErrorOrALostFrameNeverLandsInTheImage) {
  const ChirpImage truth = ChirpsImage("Yaesu_FT-857_897_US.img");
  for (bool fast : {false, true}) {
    for (int frame : {1, 2, 3, 5, 29, 600, 1333, 2555, 3804, 5100, 7000, 7480, 7540}) {
      for (bool lost : {false, true}) {
        SCOPED_TRACE(std::string(fast ? "fast" : "normal") + " frame " + std::to_string(frame) +
                     (lost ? " lost" : " bit error"));
        Fresh();
        Load(radio, "ft857-us.eeprom");
        (lost ? radio.lostFrame : radio.bitErrorFrame) = frame;
        radio.bitErrorMask = {0x00, 0x40, 0x00};
        ImageBackup backup;
        const TransferOutcome outcome = Backup(fast, backup);
        if (outcome.end == TransferEnd::Done) {
          EXPECT_EQ(backup.image.bytes, truth.bytes);
        } else {
          EXPECT_EQ(outcome.end, TransferEnd::NoAnswer);
        }
      }
    }
  }
}

// Random images onto the real US memory: afterwards the channel memory is as the image says
// (channel 1 never empty, the map bits past channel 210 the radio's, the bytes of a slot that
// is neither in use nor filled on either side the radio's), every other byte as it was, every write
// inside the channel memory; a second restore writes nothing.
TEST_F(ImageTransferTest, ARestoreLeavesTheImagesChannelMemoryAndTouchesNothingElse) {
  std::mt19937 random(30);
  ChirpImage image = ChirpsImage("Yaesu_FT-857_897_US.img");
  for (int round = 0; round < 6; ++round) {
    const bool fast = round % 2 == 1;
    SCOPED_TRACE("round " + std::to_string(round));
    // Some channels changed, some bytes of the maps flipped, channel 1 empty in one of them.
    for (int i = 0; i < 40; ++i) {
      const int a = 0x050F + static_cast<int>(random() % (0x1C3D - 0x050F));
      image.bytes[static_cast<std::size_t>(a - 0x66)] = static_cast<std::uint8_t>(random());
    }
    for (int q = 0; q < 27; ++q) image.bytes[static_cast<std::size_t>(0x050F + q - 0x66)] ^= 0x21;
    Fresh();
    Load(radio, "ft857-us-allrecs.eeprom");
    const auto before = radio.memory;
    const TransferOutcome outcome = Restore(fast, image);
    ASSERT_EQ(outcome.end, TransferEnd::Done);
    const ChannelArea wanted = image.Channels();
    for (int a = 0; a < 65536; ++a) {
      if (!InChannelMemory(a)) {
        ASSERT_EQ(radio.memory[a], before[a]) << a;
        continue;
      }
      std::uint8_t expected = wanted.At(a);
      if (a == 0x050F + 26 || a == 0x052A + 26)
        expected = static_cast<std::uint8_t>((expected & 0x03) | (before[a] & 0xFC));
      // An image with channel 1 empty leaves channel 1 as the radio has it.
      const bool one = (a == 0x050F || a == 0x052A) || (a >= 0x0545 && a < 0x0545 + 28);
      if (one && !wanted.Used(1)) {
        const std::uint8_t bit = (a == 0x050F || a == 0x052A) ? 0x01 : 0xFF;
        expected = static_cast<std::uint8_t>((expected & ~bit) | (before[a] & bit));
      }
      if (a >= 0x0545) {
        const int n = 1 + (a - 0x0545) / 28;
        const int q = (n - 1) / 8;
        const int bit = 1 << ((n - 1) % 8);
        const bool heldBefore = ((before[0x050F + q] | before[0x052A + q]) & bit) != 0;
        const bool held = ((wanted.At(0x050F + q) | wanted.At(0x052A + q)) & bit) != 0;
        if (!heldBefore && !held) expected = before[a];
      }
      ASSERT_EQ(radio.memory[a], expected) << a;
    }
    EXPECT_TRUE(radio.memory[0x050F] & 0x01) << "channel 1 marked empty";
    for (const CommandFrame& f : radio.frames) {
      const int address = f[0] * 256 + f[1];
      if (f[4] == 0xBC) {
        ASSERT_TRUE(InChannelMemory(address) && InChannelMemory(address + 1));
      }
    }
    EXPECT_GT(outcome.channelsWritten + outcome.channelsCleared, 0);
    const auto after = radio.memory;
    radio.frames.clear();
    const TransferOutcome again = Restore(fast, image);
    EXPECT_EQ(again.end, TransferEnd::Done);
    EXPECT_EQ(Writes(), 0);
    EXPECT_EQ(again.channelsWritten + again.channelsCleared, 0);
    EXPECT_EQ(radio.memory, after);
  }
}

// What the box counts, for a CHIRP-like edit: a changed channel, a deleted one, a new one in a
// slot never used; the other channels in use unchanged.
TEST_F(ImageTransferTest, TheRestoreCountsAsASend) {
  const ChirpImage original = ChirpsImage("Yaesu_FT-857_897.img");
  for (bool fast : {false, true}) {
    Fresh();
    Load(radio, "ft857-eu-allrecs.eeprom");
    ChirpImage image = original;
    ChannelArea area;
    for (int a = ChannelAreaFirst; a <= ChannelAreaLast; ++a) area.At(a) = radio.memory[a];
    ChannelRecord two = area.Record(2);
    two[6] ^= 0x05;  // another tone
    area.SetRecord(2, two);
    area.SetUsed(3, false);
    ChannelRecord fresh = area.Record(2);
    fresh[21] = 'X';
    area.SetRecord(200, fresh);
    area.SetUsed(200, true);
    area.SetFilled(200, true);
    for (int a = ChannelAreaFirst; a <= ChannelAreaLast; ++a)
      image.bytes[static_cast<std::size_t>(a - 0x66)] = area.At(a);
    const TransferOutcome outcome = Restore(fast, image);
    ASSERT_EQ(outcome.end, TransferEnd::Done);
    EXPECT_EQ(outcome.channelsWritten, 2);
    EXPECT_EQ(outcome.channelsCleared, 1);
    EXPECT_EQ(outcome.channelsUnchanged, 19);
    // Channel 2 in use: its used bit cleared and set again around the one pair that changed.
    EXPECT_EQ(radio.memory[0x0545 + 28 + 6], two[6]);
    EXPECT_FALSE(radio.memory[0x050F] & 0x04);
    EXPECT_TRUE(radio.memory[0x050F + 24] & 0x80);
    EXPECT_TRUE(radio.memory[0x052A + 24] & 0x80);
  }
}

}  // namespace
}  // namespace kanalkit

// The record file a readout leaves beside its table: a complete readout's bytes, or none.
#include <filesystem>

#include "codec/record_layout.h"
#include "fakes/fake_fixture.h"
#include "fakes/program_runs.h"
#include "fakes/system_files.h"
#include "shell/menus.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "table/record_file.h"

namespace kanalkit {
namespace {

// Runs the readout and restore actions of a Program against fakes for radio, window and file
// system, then compares the record file KANALKIT.MEM with the fake radio's memory. A test usually
// fills the radio first, since a readout can only save what is there. It then picks a menu action
// together with the exit code it must end in, and afterwards looks at the files, the messages and
// the radio. The radio outlives the Program, so a readout and a later restore in one test work on
// the same memory.
class ReadoutRecordsTest : public fakes::FakesTest {
 protected:
  // Each call builds a new Program, so a second call in one test acts like a restart: only the
  // files and the fakes carry over. Port and speed are marked as chosen and a matching settings
  // file is written before the menu slot is picked. A non-empty restore names the record file that
  // a Send is to take its channels from.
  void Choose(MenuAction action, int expectedCode, const std::string& restore = "") {
    Program& p = program.emplace(fakes.Get(false), ProgramOptions{false, false, restore});
    p.settings().portChosen = p.settings().speedChosen = true;
    fakes::WriteFile(SettingsFileName, "KANALKIT.INI\r\nCOM:1\r\nCAT:9600\r\n");
    EXPECT_TRUE(fakes::ChoiceEnds(p, MenuSlotOf(action, 0), expectedCode));
  }
  void Read(int expectedCode) { Choose(MenuAction::Read, expectedCode); }
  // Channels 2, 3 and 210 in use, each record of its own bytes; bits past channel 210 set.
  void FillRadio() {
    // Channel n is bit (n - 1) % 8 of map byte (n - 1) / 8, so 0x06 sets bits 1 and 2 for channels
    // 2 and 3.
    radio.memory[UsedMapByteAt(0).Value()] = 0x06;
    // Byte 26 starts at channel 209. In 0xFE bit 0 is clear, so 209 is unused, bit 1 is channel
    // 210, and bits 2 to 7 belong to no channel.
    radio.memory[UsedMapByteAt(26).Value()] = 0xFE;
    for (int n : {2, 3, 210}) {
      // The start value differs per channel (6, 9, and 630 cut to 118), so a record stored under
      // the wrong channel shows up in the comparison.
      for (int k = 0; k < RecordLength; ++k)
        radio.memory[RecordByteAt(n, k).Value()] = static_cast<std::uint8_t>(n * 3 + k);
      radio.memory[RecordByteAt(n, 12).Value()] = 0x00;  // 145.5 MHz, a usable frequency
      radio.memory[RecordByteAt(n, 13).Value()] = 0xDE;
      radio.memory[RecordByteAt(n, 14).Value()] = 0x04;
      radio.memory[RecordByteAt(n, 15).Value()] = 0x30;
    }
  }
  // Returns the Result unchecked, so that each test decides whether a failed decode ends it or
  // only counts as a failure.
  Result<ChannelMemoryImage> Decoded(const std::string& name) {
    StringSource source(fakes::ReadFile(name));
    return DecodeRecordFile(source);
  }
  // Empty until the first Choose; emplace destroys the previous Program before it builds the next
  // one.
  std::optional<Program> program;
};

TEST_F(ReadoutRecordsTest, ACompleteReadoutLeavesItsBytesTiedToItsTable) {
  fakes::WriteFile("KANALKIT.CSV", "m;s;MNr\r\nan older readout\r\n");
  fakes::WriteFile("KANALKIT.MEM", "the older readout's bytes");
  FillRadio();
  Read(ExitDone);

  const Result<ChannelMemoryImage> image = Decoded("KANALKIT.MEM");
  ASSERT_TRUE(image);
  // Compares whole map bytes, so the bits past channel 210 must be kept in the file just as the
  // radio gave them.
  for (int q = 0; q < UsedMapLength; ++q)
    EXPECT_EQ(image->map.ByteAt(q), radio.memory[UsedMapByteAt(q).Value()]);
  for (int n = 1; n <= ChannelCount; ++n) {
    SCOPED_TRACE(n);
    // Has to be an ASSERT: the loop goes on to fetch the record of a channel that this line has
    // established as used.
    ASSERT_EQ(image->InUse(n), n == 2 || n == 3 || n == 210);
    if (!image->InUse(n)) continue;
    for (int k = 0; k < RecordLength; ++k)
      EXPECT_EQ(image->Record(n)[static_cast<std::size_t>(k)],
                radio.memory[RecordByteAt(n, k).Value()]);
  }
  StringSource table(fakes::ReadFile("KANALKIT.CSV"));
  EXPECT_TRUE(RecordFileBelongsTo(*image, table));
  // The older pair moved together.
  EXPECT_EQ(fakes::ReadFile("KANALKIT.BAK"), "m;s;MNr\r\nan older readout\r\n");
  EXPECT_EQ(fakes::ReadFile("KANALKIT.BAK.MEM"), "the older readout's bytes");
}

TEST_F(ReadoutRecordsTest, AnInterruptedReadoutLeavesNoRecordFile) {
  struct Case {
    const char* what;
    bool earlierPair;
    // A positive number is the frame from which the radio falls silent, and -1 leaves it
    // answering. The first case counts one map byte, the 28 bytes of channel 2 and five bytes of
    // channel 3, which makes 34.
    int silentFromFrame;  // 0: silent from the start
    int key;
  } const cases[] = {
      {"silent inside channel 3's record", true, 1 + 28 + 5, 0},
      {"silent at once, no earlier table", false, 0, 0},
      {"Escape after the first group", true, -1, KeyEscape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one fixture, so files, radio faults and key hooks of one case must not reach
    // the next.
    Fresh();
    if (c.earlierPair) {
      fakes::WriteFile("KANALKIT.CSV", "m;s;MNr\r\nan older readout\r\n");
      fakes::WriteFile("KANALKIT.MEM", "the older readout's bytes");
    }
    FillRadio();
    if (c.silentFromFrame > 0) radio.silentFromFrame = c.silentFromFrame;
    if (c.silentFromFrame == 0) radio.fault = fakes::RadioFault::Silent;
    // The poll after the first group's two records of 28 reads.
    if (c.key != 0)
      window.onTakeKey = [&](int call) {
        // 57 is one map byte plus two records of 28.
        if (call == 57) window.PressKey(c.key);
      };
    // Leaving by Escape still ends in ExitDone, while a silent radio ends in ExitIncomplete;
    // neither may leave a record file.
    Read(c.key == KeyEscape ? ExitDone : ExitIncomplete);
    EXPECT_FALSE(std::filesystem::exists("KANALKIT.MEM"));
    // The older record file is moved to its backup name even though no new one takes its place.
    EXPECT_EQ(std::filesystem::exists("KANALKIT.BAK.MEM"), c.earlierPair);
  }
}

TEST_F(ReadoutRecordsTest, IsNeverWrittenThroughALink) {
  if (!fakes::SymlinksWork()) GTEST_SKIP() << fakes::MissingOnThisSystem();
  fakes::WriteFile("user.bin", "the user's own file");
  ASSERT_TRUE(fakes::MakeSymlink("user.bin", "KANALKIT.MEM"));
  FillRadio();
  Read(ExitDone);
  EXPECT_EQ(fakes::ReadFile("user.bin"), "the user's own file");
  // The link itself must give way to a regular file, and its former target keeps its content.
  EXPECT_FALSE(std::filesystem::is_symlink("KANALKIT.MEM"));
  EXPECT_TRUE(Decoded("KANALKIT.MEM"));
}

// The backup an owner makes before the first send: read, change the radio, restore.
TEST_F(ReadoutRecordsTest, ARestoreGivesBackTheChannelMemoryAsItWasRead) {
  FillRadio();
  Read(ExitDone);
  // A copy, not a reference, because the lines below change the radio's memory.
  const auto read = radio.memory;
  // What a send might do: channel 2 rewritten with its tones off, 3 cleared, 100 added.
  radio.memory[RecordByteAt(2, 4).Value()] = 0;
  radio.memory[RecordByteAt(2, 6).Value()] = 0x08;
  // Clears only the map bit of channel 3 (0x06 becomes 0x02); its record bytes stay in the radio.
  radio.memory[UsedMapByteAt(0).Value()] &= static_cast<std::uint8_t>(~0x04);
  fakes::PutChannel(radio, 100, ChannelRecord{});
  window.messages.clear();

  // The three restored channels are those of the file: 2, 3 and 210. The one deleted is 100, which
  // is in the radio but not in the file.
  Choose(MenuAction::Send, ExitDone, "KANALKIT.MEM");
  EXPECT_EQ(
      window.messages,
      std::vector<std::string>{"Fertig: 3 Kanäle aus KANALKIT.MEM wiederhergestellt, 1 gelöscht"});
  for (int q = 0; q < UsedMapLength; ++q)
    EXPECT_EQ(radio.memory[UsedMapByteAt(q).Value()], read[UsedMapByteAt(q).Value()]) << q;
  // Only channels in use are compared, so whatever is left in the record of channel 100 does not
  // matter once its map bit is clear.
  for (int n : {2, 3, 210}) {
    for (int k = 0; k < RecordLength; ++k)
      EXPECT_EQ(radio.memory[RecordByteAt(n, k).Value()], read[RecordByteAt(n, k).Value()]);
  }
}

TEST_F(ReadoutRecordsTest, ARestoreFromAFileThatIsNoWholeRecordFileSendsNothing) {
  struct Case {
    const char* what;
    std::string bytes;  // empty: no such file
    const char* reason;
  } const cases[] = {
      {"missing", "", "nicht gefunden"},
      {"a table", "m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\n", "keine Speicherdatei"},
      {"cut short", EncodeRecordFile(ChannelMemoryImage{}).substr(0, 600), "beschädigt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    if (!c.bytes.empty()) fakes::WriteFile("KANALKIT.MEM", c.bytes);
    Choose(MenuAction::Send, ExitIncomplete, "KANALKIT.MEM");
    // The file has to be rejected before the first frame goes out, so not even a query reaches the
    // radio.
    EXPECT_TRUE(radio.frames.empty());
    ASSERT_EQ(window.messages.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a test for the prefix.
    EXPECT_EQ(
        window.messages[0].rfind("Die Speicherdatei KANALKIT.MEM kann nicht gelesen werden: ", 0),
        0u);
    EXPECT_NE(window.messages[0].find(c.reason), std::string::npos) << window.messages[0];
  }
}

}  // namespace
}  // namespace kanalkit

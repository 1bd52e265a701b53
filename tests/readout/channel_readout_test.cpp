#include "readout/channel_readout.h"

#include <filesystem>

#include "fakes/fake_fixture.h"
#include "link/serial_port.h"
#include "readout/channel_table.h"
#include "shell/program_state.h"

namespace kanalkit {
namespace {

class ChannelReadoutTest : public fakes::FakePlatformTest {
 protected:
  void SetUp() override {
    FakePlatformTest::SetUp();
    Port().PortName = "com1:";
    radio.Open("com1:", 1024, 1024);
  }
  // Stores a record where the radio keeps it and marks the channel in use.
  void PutChannel(int n, const ChannelRecord& record) {
    for (int i = 0; i < RecordLength; ++i)
      radio.memory[ChannelRecordAddress(n) + i + 1] = record[i];
    UsedLocation where = ChannelUsedLocation(n);
    radio.memory[where.address + 1] |= static_cast<std::uint8_t>(1 << where.bit);
  }
  std::vector<int> ReadAddresses() const {
    std::vector<int> addresses;
    for (const CommandFrame& f : radio.frames) {
      EXPECT_EQ(f[4], ReadEeprom.opcode);
      addresses.push_back(f[0] * 256 + f[1]);
    }
    return addresses;
  }
  std::vector<std::string> TableLines() const {
    std::string text = fakes::ReadFile("KANALKIT.CSV");
    std::vector<std::string> lines;
    for (std::size_t pos = 0; pos < text.size();) {
      auto end = text.find("\r\n", pos);
      EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
      if (end == std::string::npos) break;
      lines.push_back(text.substr(pos, end - pos));
      pos = end + 2;
    }
    return lines;
  }
  // 145.500 MHz FM with a shift down, no name.
  static ChannelRecord SampleRecord() {
    ChannelRecord r{};
    r[0] = 0x45;
    r[1] = 0x64;
    r[3] = 0x13;
    r[12] = 0x00, r[13] = 0xDE, r[14] = 0x03, r[15] = 0xF0;
    return r;
  }
};

TEST_F(ChannelReadoutTest, EmptyRadioGivesTheHeaderAndTwoHundredTenBareRows) {
  ReadAllChannels();
  std::vector<int> expected;
  for (int a = 1294; a <= 1320; ++a) expected.push_back(a);
  EXPECT_EQ(ReadAddresses(), expected);
  std::vector<std::string> lines = TableLines();
  ASSERT_EQ(lines.size(), 211u);
  EXPECT_EQ(lines[0], TableHeader);
  EXPECT_EQ(lines[5], "M; ;005;   ;        ;        ;   ;        ; ");
  EXPECT_EQ(lines[200], "M; ;200;   ;        ;        ;   ;        ; ");
  EXPECT_EQ(lines[201], "P; ;201;   ;        ;        ;   ;        ; ");
  // Each line goes to the file and then into the window.
  EXPECT_EQ(window.lines, lines);
  EXPECT_TRUE(State().OutputFileOpen);
}

TEST_F(ChannelReadoutTest, RecordsOfChannelsInUseAreReadInAscendingAddressOrder) {
  struct Case {
    int channel;
    int mapRead;      // the group's map read comes right before the record
    int firstRecord;  // read address of record byte 0
  } cases[] = {{1, 1294, 1348}, {9, 1295, 1572}, {210, 1320, 7200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    TearDown();
    SetUp();
    PutChannel(c.channel, SampleRecord());
    ReadAllChannels();
    std::vector<int> reads = ReadAddresses();
    ASSERT_EQ(reads.size(), 27u + 28u);
    auto map = std::find(reads.begin(), reads.end(), c.mapRead);
    ASSERT_NE(map, reads.end());
    for (int i = 0; i < 28; ++i) EXPECT_EQ(*(map + 1 + i), c.firstRecord + i);
    std::vector<std::string> lines = TableLines();
    EXPECT_EQ(lines.at(c.channel).substr(8), "FM ;14550000;      -R;   ;        ; ");
  }
}

TEST_F(ChannelReadoutTest, KeysEndOrStopTheReadoutByWhereTheyAreTaken) {
  PutChannel(9, SampleRecord());
  struct Case {
    const char* what;
    int key;
    int atPoll;         // the key arrives just before this key poll
    bool ends;          // the program ends at once
    std::size_t lines;  // table lines in the file afterwards
  } cases[] = {
      // Poll 1 ends group 0 (channels 1 to 8 are empty): only Escape stops there.
      {"other key after an empty group", 'x', 1, false, 211},
      {"Escape after the first group", KeyEscape, 1, false, 9},
      // Polls 2 to 29 follow the exchanges of channel 9's record.
      {"any key during a record", 'x', 2, true, 9},
      {"Escape during a record", KeyEscape, 29, true, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window = fakes::FakeWindow{};
    radio.frames.clear();
    window.onTakeKey = [this, &c](int call) {
      if (call == c.atPoll) window.PressKey(c.key);
    };
    EXPECT_EQ(EndsProgram([] { ReadAllChannels(); }), c.ends);
    CloseTableFile();
    EXPECT_EQ(TableLines().size(), c.lines);
  }
}

TEST_F(ChannelReadoutTest, KeyPressedBeforeTheStartEndsAtTheFirstRecordExchange) {
  PutChannel(3, SampleRecord());
  window.PressKey('a');
  EXPECT_TRUE(EndsProgram([] { ReadAllChannels(); }));
  EXPECT_EQ(radio.frames.size(), 2u);  // the map read and the first record byte
  EXPECT_EQ(TableLines().size(), 3u);  // header, channels 1 and 2
}

TEST_F(ChannelReadoutTest, SilentRadioKeepsTheCompletedRowsAndThePreviousTable) {
  fakes::WriteFile("KANALKIT.CSV", "m;s;MNr\r\nmy edited table\r\n");
  fakes::WriteFile("KANALKIT.BAK", "an older backup\r\n");
  PutChannel(2, SampleRecord());
  radio.silentFromFrame = 1 + 28 + 1 + 10;  // silent inside channel 10's record... of group 1
  PutChannel(10, SampleRecord());
  EXPECT_TRUE(EndsProgram([] { ReadAllChannels(); }));
  std::vector<std::string> lines = TableLines();
  ASSERT_EQ(lines.size(), 1u + 9u);  // header, channels 1 to 9
  EXPECT_EQ(lines[2].substr(8, 3), "FM ");
  EXPECT_EQ(fakes::ReadFile("KANALKIT.BAK"), "m;s;MNr\r\nmy edited table\r\n");
  EXPECT_EQ(window.lines.back(), "798 Kein Empfang an COM1");

  // Against a silent radio twice: the header-only table does not replace the backup.
  const std::string partial = fakes::ReadFile("KANALKIT.CSV");
  radio.fault = fakes::RadioFault::Silent;
  EXPECT_TRUE(EndsProgram([] { ReadAllChannels(); }));
  EXPECT_TRUE(EndsProgram([] { ReadAllChannels(); }));
  EXPECT_EQ(TableLines(), std::vector<std::string>{std::string(TableHeader)});
  EXPECT_EQ(fakes::ReadFile("KANALKIT.BAK"), partial);
}

TEST_F(ChannelReadoutTest, TableThatCannotBeCreatedIsReportedBeforeAnyExchange) {
  std::filesystem::create_directory("KANALKIT.CSV");
  EXPECT_TRUE(EndsProgram([] { ReadAllChannels(); }));
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_NE(window.messages[0].find("KANALKIT.CSV"), std::string::npos);
  EXPECT_EQ(window.messageIcons[0], MessageIcon::Stop);
  EXPECT_TRUE(radio.frames.empty());
}

}  // namespace
}  // namespace kanalkit

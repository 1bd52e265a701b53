/*
 * Sends small channel tables through the upload to a simulated radio and checks what reached it.
 * Each fixture test writes a table file, has the fake file dialog return it and runs
 * SendAllChannels to its end; the evidence is then the radio's recorded frames and memory and the
 * window's lines and messages. The fakes keep their state until the next set-up, so tests that
 * loop over cases call TearDown and SetUp between them. Memory and key presses must be prepared
 * before the upload runs. The final test needs no fakes and checks the write address limits
 * directly.
 */
#include "upload/channel_upload.h"

#include "codec/record_encoding.h"
#include "fakes/fake_fixture.h"
#include "link/serial_port.h"
#include "shell/program_state.h"

namespace kanalkit {
namespace {

constexpr const char* Header = "m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\n";

// One command in readable form. The defaulted comparison lets whole frames be checked at once;
// reads are expected with both data bytes 0.
struct Frame {
  int address;
  int opcode;
  int d1, d2;
  bool operator==(const Frame&) const = default;
};

class ChannelUploadTest : public fakes::FakePlatformTest {
 protected:
  // The base set-up runs first, so the port and speed choices below are set on top of the state it
  // leaves.
  void SetUp() override {
    FakePlatformTest::SetUp();
    State().PortNumber = 1;
    State().PortChosen = State().SpeedChosen = true;
    fakes::WriteFile("KANALKIT.INI", "KANALKIT.INI\r\nCOM:1\r\nCAT:4800\r\n");
  }
  // Writes the table and runs the upload as the menu does; true when the program ended.
  bool Upload(const std::string& table) {
    fakes::WriteFile("FT_TEST.CSV", table);
    // The full path names the file just written by its bare name, which holds only while workDir
    // is the current folder.
    window.fileToSelect = (workDir / "FT_TEST.CSV").string();
    return EndsProgram([] { SendAllChannels(); });
  }
  std::vector<Frame> Frames() const {
    std::vector<Frame> frames;
    // The address is sent high byte first: 5 and 69 give 5 * 256 + 69 = 1349. The opcode is the
    // fifth byte, after the two data bytes.
    for (const CommandFrame& f : radio.frames)
      frames.push_back({f[0] * 256 + f[1], f[4], f[2], f[3]});
    return frames;
  }
  std::vector<int> WriteAddresses() const {
    std::vector<int> addresses;
    for (const Frame& f : Frames()) {
      if (f.opcode == WriteEeprom.opcode) addresses.push_back(f.address);
    }
    return addresses;
  }
};

// Fifteen frames make a complete row: two map reads, the write that clears the bit, eleven record
// pairs and the write that sets it again. The cases take the first map byte, the second and the
// last. Records are 28 bytes apart, so channel 9 starts at 1349 + 8 * 28 = 1573.
TEST_F(ChannelUploadTest, CompleteRowsClearTheBitWriteTheRecordPairsAndSetTheBit) {
  struct Case {
    int channel;
    int mapRead, bit;
    int firstWrite;
  } cases[] = {{1, 1294, 0, 1349}, {9, 1295, 0, 1573}, {210, 1320, 1, 7201}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    TearDown();
    SetUp();
    // All eight bits start set, so a clearing write that touched a neighbouring channel would
    // show.
    radio.memory[c.mapRead + 1] = 0xFF;  // map byte read with mapRead
    radio.memory[c.mapRead + 2] = 0x5A;  // the next one, written back unchanged
    char row[64];
    std::snprintf(row, sizeof row, "M; ;%03d;FM ;14550000;      -R;   ;        ; \r\n", c.channel);
    EXPECT_FALSE(Upload(std::string(Header) + row));

    std::vector<Frame> frames = Frames();
    ASSERT_EQ(frames.size(), 15u);
    EXPECT_EQ(frames[0], (Frame{c.mapRead, 0xBB, 0, 0}));
    EXPECT_EQ(frames[1], (Frame{c.mapRead + 1, 0xBB, 0, 0}));
    // For channel 210, bit 1 is cleared: 0xFF becomes 0xFD. A write carries two bytes, so the
    // following byte must go back as it was read.
    EXPECT_EQ(frames[2], (Frame{c.mapRead + 1, 0xBC, 0xFF & ~(1 << c.bit), 0x5A}));
    std::vector<int> offsets;
    for (int i = 3; i < 14; ++i) offsets.push_back(frames[i].address - c.firstWrite);
    EXPECT_EQ(offsets, (std::vector<int>{0, 2, 4, 12, 14, 16, 18, 20, 22, 24, 26}));
    EXPECT_EQ(frames[14], (Frame{c.mapRead + 1, 0xBC, 0xFF, 0x5A}));
    // Bytes 0 to 5, 12 to 27 as encoded; 6 to 11 untouched.
    RowFields fields;
    // The expected bytes come from the encoder itself, fed with trimmed fields. This checks
    // parsing and sending, not whether the encoding is right.
    ChannelRecord image = EncodeChannelRecord([] {
      RowFields f;
      f.field = {"M", "", "", "FM", "14550000", "-R", "", "", ""};
      f.Incomplete = false;
      f.separators = 8;
      return f;
    }());
    for (int k = 0; k < 28; ++k) {
      int stored = radio.memory[c.firstWrite + k];
      if (k >= 6 && k <= 11) {
        EXPECT_EQ(stored, 0) << k;
      } else {
        EXPECT_EQ(stored, image[k]) << k;
      }
    }
  }
}

TEST_F(ChannelUploadTest, IncompleteRowOnlyClearsTheChannelBit) {
  radio.memory[1295] = 0x01;
  EXPECT_FALSE(Upload(std::string(Header) + "M; ;001;   ;        ;        ;   ;        ; \r\n"));
  EXPECT_EQ(Frames().size(), 3u);
  EXPECT_EQ(radio.memory[1295], 0x00);
}

TEST_F(ChannelUploadTest, RowsTheRadioMustNotGetSendNothingAndAreReported) {
  const std::string rows[] = {
      "M; ;000;FM ;14550000;        ;   ;        ; ",     // no channel 0
      "M; ;211;FM ;14550000;        ;   ;        ; ",     // nor 211
      "M; ;-3;FM ;14550000;        ;   ;        ; ",      // negative
      "M; ;12.5;FM ;14550000;        ;   ;        ; ",    // a fraction
      "M; ;abc;FM ;14550000;        ;   ;        ; ",     // no number
      "M; ;;FM ;14550000;        ;   ;        ; ",        // empty
      "M; ;012;FM ;14550000",                             // fewer than eight separators
      "M; ;012;FM ;9999;        ;   ;        ; ",         // below 100 kHz
      "M; ;012;FM ;47000001;        ;   ;        ; ",     // above 470 MHz
      "M; ;012;FM ;3000000000;        ;   ;        ; ",   // no 32-bit value
      "M; ;012;FM ;145.500.000;        ;   ;        ; ",  // thousands separators
  };
  std::string table = Header;
  for (const std::string& row : rows) table += row + "\r\n";
  table += "\r\n";  // a blank line is no row at all
  EXPECT_FALSE(Upload(table));
  EXPECT_TRUE(radio.frames.empty());
  int reported = 0;
  for (const std::string& line : window.lines) {
    if (line.rfind("Zeile ", 0) == 0 && line.find("nicht gesendet") != std::string::npos)
      ++reported;
  }
  EXPECT_EQ(reported, 11);
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_NE(window.messages[0].find("11 Zeilen"), std::string::npos);
  EXPECT_NE(window.messages[0].find("2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12"), std::string::npos);
}

// Both rows of a channel are sent here, giving four pairs of map reads. Channel 12 has bit 3 of
// byte 1296, channel 5 bit 4 of byte 1295.
TEST_F(ChannelUploadTest, RowsAreWrittenInFileOrderAndTheLaterOfTwoWins) {
  EXPECT_FALSE(Upload(std::string(Header) +
                      "P; ;012;FM ;14550000;        ;   ;        ; \r\n"  // P with number 12
                      "M; ;005;USB; 1420000;        ;   ;        ; \r\n"
                      "M; ;012;AM ;12000000;        ;   ;        ; \r\n"
                      "M; ;005;   ;        ;        ;   ;        ; \r\n"));
  std::vector<int> maps;
  for (const Frame& f : Frames()) {
    if (f.opcode == 0xBB) maps.push_back(f.address);
  }
  EXPECT_EQ(maps, (std::vector<int>{1295, 1296, 1294, 1295, 1295, 1296, 1294, 1295}));
  EXPECT_EQ(radio.memory[ChannelRecordAddress(12) + 1] & 0x07, 4);  // AM won
  EXPECT_EQ(radio.memory[1296] & (1 << 3), 1 << 3);                 // channel 12 in use
  EXPECT_EQ(radio.memory[1295] & (1 << 4), 0);                      // channel 5 ended empty
}

// One key is taken per row: 'x' at the first changes nothing, Escape at the second lets that row
// finish.
TEST_F(ChannelUploadTest, EscapeStopsAfterTheRowAtWhichItIsTaken) {
  window.PressKey('x');
  window.PressKey(KeyEscape);
  std::string table = Header;
  for (int n = 1; n <= 4; ++n) table += "M; ;00" + std::to_string(n) + ";   ;;;;;\r\n";
  EXPECT_FALSE(Upload(table));
  EXPECT_EQ(Frames().size(), 2u * 3u);  // two incomplete rows, then Escape
}

TEST_F(ChannelUploadTest, SilentRadioInTheMiddleOfARowLeavesTheChannelMarkedEmpty) {
  radio.memory[1295] = 0x01;
  // By frame 8 the bit is already cleared and the record pairs are under way, so the write that
  // would set it again is not reached.
  radio.silentFromFrame = 8;
  EXPECT_TRUE(Upload(std::string(Header) + "M; ;001;FM ;14550000;        ;   ;        ; \r\n"));
  EXPECT_EQ(radio.memory[1295], 0x00);
  EXPECT_EQ(window.lines.back(), "798 Kein Empfang an COM1");
}

TEST_F(ChannelUploadTest, NameBytesTheRadioCannotShowAreSentAsBlanks) {
  EXPECT_FALSE(Upload(std::string(Header) + "M; ;001;FM ;14550000;        ;   ;M\xFC"
                                            "n\x01\xFF"
                                            ";*\r\n"));
  // Record byte 20 starts the name, stored one above the record address. Three bytes become blanks
  // and three more fill up the eight.
  std::string name(reinterpret_cast<const char*>(&radio.memory[ChannelRecordAddress(1) + 21]), 8);
  EXPECT_EQ(name, "M n     ");
}

TEST_F(ChannelUploadTest, DialogCancelOrEmptyTablesSendNothing) {
  window.fileToSelect = "";
  EXPECT_FALSE(EndsProgram([] { SendAllChannels(); }));
  EXPECT_EQ(window.dialogTitle, "Fileselect");
  EXPECT_EQ(window.dialogFilter, "FT_*.CSV");
  EXPECT_EQ(window.dialogDir, workDir.string());
  EXPECT_TRUE(window.lines.empty());  // not even the port line

  for (const std::string& table : {std::string(Header), std::string(), std::string("\x1A")}) {
    TearDown();
    SetUp();
    EXPECT_FALSE(Upload(table));
    EXPECT_TRUE(radio.frames.empty());
  }
  // Only the last table's window is seen here, the one holding just 0x1A.
  EXPECT_EQ(window.messages.size(), 1u);  // a file with no line at all says so

  // Not a table at all: a missing name, a folder, a device that never ends.
  for (const char* path : {"/nonexistent/FT_X.CSV", "/tmp", "/dev/zero"}) {
    SCOPED_TRACE(path);
    TearDown();
    SetUp();
    window.fileToSelect = path;
    // /dev/zero must be turned down before it is read to its end, or this call would not return.
    EXPECT_FALSE(EndsProgram([] { SendAllChannels(); }));
    EXPECT_EQ(window.messages.size(), 1u);
    EXPECT_TRUE(window.lines.empty());  // the link was not even prepared
    EXPECT_TRUE(radio.frames.empty());
  }
}

// Record writes must start at an even offset from 1349 and skip bytes 6 to 11. 7229 would be the
// start of a channel 211.
TEST(WriteBoundTest, OnlyTheMapAndTheRecordPairsOfChannelsMayBeWritten) {
  EXPECT_TRUE(IsChannelMemoryWrite(1295));
  // The last map write also covers 1322, although no write may start there.
  EXPECT_TRUE(IsChannelMemoryWrite(1321));
  EXPECT_FALSE(IsChannelMemoryWrite(1294));
  EXPECT_FALSE(IsChannelMemoryWrite(1322));
  EXPECT_TRUE(IsChannelMemoryWrite(1349));
  EXPECT_TRUE(IsChannelMemoryWrite(1353));   // bytes 4, 5
  EXPECT_FALSE(IsChannelMemoryWrite(1355));  // bytes 6, 7
  EXPECT_FALSE(IsChannelMemoryWrite(1359));  // bytes 10, 11
  EXPECT_TRUE(IsChannelMemoryWrite(1361));   // bytes 12, 13
  EXPECT_FALSE(IsChannelMemoryWrite(1350));  // odd pair start
  EXPECT_TRUE(IsChannelMemoryWrite(7227));   // channel 210, bytes 26, 27
  EXPECT_FALSE(IsChannelMemoryWrite(7229));
  EXPECT_FALSE(IsChannelMemoryWrite(0));
}

}  // namespace
}  // namespace kanalkit

/*
 * Checks command, reply and hex text against a simulated radio and clock. SendCommand writes a
 * frame and pauses; ReceiveReply then adds one byte to Replies(), or ends the program once the
 * deadline has passed. Port and replies outlive a single call, so tests that need independent runs
 * call TearDown and SetUp between them.
 */
#include "link/cat_exchange.h"

#include <climits>

#include "fakes/fake_fixture.h"
#include "link/serial_port.h"

namespace kanalkit {
namespace {

using fakes::RadioFault;

class CatExchangeTest : public fakes::FakePlatformTest {
 protected:
  void SetUp() override {
    FakePlatformTest::SetUp();
    Port().PortName = "com1:";
    radio.Open("com1:", 1024, 1024);
    radio.memory[0x0100] = 0x12;
    radio.memory[0x0101] = 0x34;
    radio.memory[0x0102] = 0x56;
    radio.memory[0x0200] = 0xA1;
    radio.memory[0x0201] = 0xA2;
  }
  // The result is the newest byte in ReplyBytes, cast to unsigned so that 0xA1 compares as 161 and
  // not as a negative number.
  int Exchange(int address) {
    SendCommand(BuildFrame(ReadEeprom, static_cast<std::uint16_t>(address)));
    ReceiveReply();
    return static_cast<unsigned char>(Replies().ReplyBytes.back());
  }
};

TEST_F(CatExchangeTest, ReplyRuleTakesTheSecondWaitingByteAndLeavesTheRestQueued) {
  struct Case {
    const char* what;
    RadioFault fault;
    int first;   // byte yielded by a read of 0x0100
    int second;  // byte yielded by the next read, of 0x0200
  } cases[] = {
      {"two bytes waiting: the second", RadioFault::None, 0x34, 0xA2},
      {"one byte waiting: that byte", RadioFault::OneByte, 0x12, 0xA1},
      {"three bytes: the third opens the next exchange", RadioFault::ThreeBytes, 0x34, 0xA1},
      // The late byte is taken first next time; the next answer's first byte replaces it.
      {"second byte still on its way: the first", RadioFault::LateSecondByte, 0x12, 0xA1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    radio.fault = c.fault;
    EXPECT_EQ(Exchange(0x0100), c.first);
    // After three bytes, the one left over stands ahead of 0xA1 and 0xA2, so the second waiting
    // byte is now 0xA1.
    EXPECT_EQ(Exchange(0x0200), c.second);
    // Each exchange adds one byte, however many the radio sent.
    EXPECT_EQ(Replies().ReplyBytes.size(), 2u);
    EXPECT_EQ(Replies().ReplyHexText, HexText(Replies().ReplyBytes));
  }
}

TEST_F(CatExchangeTest, CommandIsOneWriteOfFiveBytesThenThePause) {
  // 1294 is 5 * 256 + 14, sent high byte first as 05 0E.
  SendCommand(BuildFrame(ReadEeprom, 1294));
  ASSERT_EQ(radio.frames.size(), 1u);
  EXPECT_EQ(radio.frames[0], (CommandFrame{0x05, 0x0E, 0x00, 0x00, 0xBB}));
  EXPECT_EQ(clock.now, 55);
}

TEST_F(CatExchangeTest, SilentRadioEndsTheProgramJustAfterTheDeadline) {
  // With the second offset, 700 ms remain before INT32_MAX. The pause uses 55, so the wrap falls
  // 645 ms into the 1500 ms wait.
  for (std::int64_t offset : {std::int64_t{0}, std::int64_t{INT32_MAX} - 700}) {
    SCOPED_TRACE(offset);
    TearDown();
    SetUp();
    clock.offset = offset;  // the 32-bit clock wraps during the wait
    radio.fault = RadioFault::Silent;
    // The message names the port from PortName, in upper case and without the colon, although
    // SetUp opened com1:.
    Port().PortName = "com3:";
    SendCommand(BuildFrame(ReadEeprom, 0x100));
    std::int64_t start = clock.now;
    EXPECT_TRUE(EndsProgram([] { ReceiveReply(); }));
    EXPECT_EQ(window.lines.at(0), "798 Kein Empfang an COM3");
    auto& t = fakes::Transcript();
    auto line = std::find(t.begin(), t.end(), "line 798 Kein Empfang an COM3");
    ASSERT_NE(line, t.end());
    EXPECT_EQ(*(line + 1), "clear");  // the end of the program clears it at once
    EXPECT_EQ(window.lines.size(), 1u);
    EXPECT_GT(clock.now - start - 990 - 550, 1500);
    EXPECT_LE(clock.now - start - 990 - 550, 1502);
  }
}

TEST_F(CatExchangeTest, ByteArrivingAfterTheDeadlineIsATimeout) {
  // Latency counts from the write, the 1500 ms deadline from the end of the 55 ms pause: 1556 is
  // late, 1555 in time.
  radio.latencyMs = 55 + 1501;
  SendCommand(BuildFrame(ReadEeprom, 0x100));
  EXPECT_TRUE(EndsProgram([] { ReceiveReply(); }));

  TearDown();
  SetUp();
  radio.latencyMs = 55 + 1500;  // on the deadline itself: still in time
  EXPECT_EQ(Exchange(0x100), 0x34);
}

TEST_F(CatExchangeTest, SendHexCommandBuildsTheFrameFromTexts) {
  struct Case {
    const char *address, *data, *opcode;
    CommandFrame frame;
  } cases[] = {
      {"050F", "7FFF", "BC", {0x05, 0x0F, 0x7F, 0xFF, 0xBC}},
      {"1C3B", "0000", "BB", {0x1C, 0x3B, 0x00, 0x00, 0xBB}},
      {"0544", "0000", "BB", {0x05, 0x44, 0x00, 0x00, 0xBB}},
  };
  for (const Case& c : cases) {
    radio.frames.clear();
    SendHexCommand(c.address, c.data, c.opcode);
    ASSERT_EQ(radio.frames.size(), 1u);
    EXPECT_EQ(radio.frames[0], c.frame);
  }
  // Left by the first case, the only write; the BB commands after it are reads and change no
  // memory.
  EXPECT_EQ(radio.memory[0x050F], 0x7F);
  EXPECT_EQ(radio.memory[0x0510], 0xFF);
}

TEST(HexTextTest, TwoUpperCaseDigitsAndABlankPerByte) {
  EXPECT_EQ(HexText(std::string("\x05\xBB", 2)), "05 BB ");
  EXPECT_EQ(HexText(std::string("\x0A", 1)), "0A ");
  // Built by count, since a literal holding only a zero byte would convert to an empty string.
  EXPECT_EQ(HexText(std::string(1, '\0')), "00 ");
  EXPECT_EQ(HexText(""), "");
}

}  // namespace
}  // namespace kanalkit

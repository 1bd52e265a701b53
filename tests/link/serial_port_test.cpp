/*
 * Tests the parsing of a port definition string and the opening and closing of the serial port
 * against a fake radio, clock and window. PrepareLink turns the number and speed held in State()
 * into a port name and line settings and opens the port, while the two failure tests set PortName
 * themselves and call OpenPort. Waits add up on the fake clock, so an exact sum shows which steps
 * ran.
 */
#include "link/serial_port.h"

#include "fakes/fake_fixture.h"
#include "shell/program_state.h"
#include "shell/settings_file.h"

namespace kanalkit {
namespace {

TEST(BuildCommDcbTest, UnderstandsOnlyTheCatSettings) {
  struct Case {
    const char* definition;
    int result;
    int baud;
  } cases[] = {
      {"com5:38400,n,8,2", 0, 38400},
      {"com3:9600,n,8,2", 0, 9600},
      {"com1:4800,n,8,2", 0, 4800},
      {"com1:19200,n,8,2", -1, 0},
      {"com1:9600,e,8,2", -1, 0},
      {"com1:9600,n,7,2", -1, 0},
      {"com1:9600,n,8,1", -1, 0},
      {"com1: 9600,n,8,2", -1, 0},
      {"com1:9600,n,8,2x", -1, 0},
      {"lpt1:9600,n,8,2", -1, 0},
      {"", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.definition);
    LineSettings dcb;
    EXPECT_EQ(BuildCommDcb(c.definition, dcb), c.result);
    // The fields are compared only after a success; what a refused definition leaves in dcb is not
    // laid down here.
    if (c.result == 0) {
      EXPECT_EQ(dcb.baud, c.baud);
      EXPECT_EQ(dcb.dataBits, 8);
      EXPECT_EQ(dcb.parity, 'n');
      EXPECT_EQ(dcb.stopBits, 2);
    }
  }
  EXPECT_EQ(PortDefinition("com5:", "38400"), "com5:38400,n,8,2");
}

using SerialPortTest = fakes::FakePlatformTest;

TEST_F(SerialPortTest, PrepareLinkNamesOpensAndConfiguresThePort) {
  State().PortNumber = 5;
  State().CatSpeed = "38400";
  State().PortChosen = State().SpeedChosen = true;
  PrepareLink();
  EXPECT_EQ(Port().PortName, "com5:");
  EXPECT_EQ(radio.openedName, "com5:");
  ASSERT_EQ(radio.applied.size(), 1u);
  EXPECT_EQ(radio.applied[0].baud, 38400);
  EXPECT_TRUE(Port().PortOpen);
  // The line, 990 ms, then naming (1980 ms) and closing (550 ms) before the port opens.
  EXPECT_EQ(clock.now, 990 + 1980 + 550);
  EXPECT_EQ(window.lines, std::vector<std::string>{"COM5:38400"});
}

TEST_F(SerialPortTest, PortThatWillNotOpenShowsOneMessageAndEnds) {
  radio.openFails = true;
  Port().PortName = "com2:";
  EXPECT_TRUE(EndsProgram([] { OpenPort(); }));
  // The literal is split after \xF6 because a hex escape takes every hex digit that follows, and
  // the "ff" of "ffnen" would become part of it.
  EXPECT_EQ(window.messages, std::vector<std::string>{"178 Kann COM-Port nicht \xF6"
                                                      "ffnen !"});
  EXPECT_EQ(radio.closes, 0);  // nothing of ours was open
}

TEST_F(SerialPortTest, RefusedSettingsShowTheirMessageAndTheEndClosesThePort) {
  radio.applyFails = true;
  Port().PortName = "com2:";
  EXPECT_TRUE(EndsProgram([] { OpenPort(); }));
  EXPECT_EQ(window.messages, std::vector<std::string>{"183 Error setting parameters !"});
  // The port was already open when its settings were refused, so ending the program closes it
  // once.
  EXPECT_EQ(radio.closes, 1);
  EXPECT_FALSE(Port().PortOpen);
}

TEST_F(SerialPortTest, ClosePortWithNoPortOnlyWaits) {
  ClosePort();
  // The same 550 ms that closing adds in the PrepareLink test.
  EXPECT_EQ(clock.now, 550);
  EXPECT_EQ(radio.closes, 0);
  EXPECT_FALSE(Port().PortOpen);
}

}  // namespace
}  // namespace kanalkit

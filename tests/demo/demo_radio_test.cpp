// The demo radio on the fakes' virtual clock: its pace, its answers, the whole program reading
// and writing it, and its memory file in the working folder.
#include "demo/demo_radio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <map>
#include <memory>

#include "codec/record_layout.h"
#include "fakes/fake_fixture.h"
#include "fakes/program_runs.h"
#include "radio/demo_image.h"
#include "shell/menus.h"
#include "shell/program.h"
#include "table/table_format.h"

namespace kanalkit {
namespace {

using fakes::FakesTest;

// Checks the demo radio by sending it raw five-byte commands on a virtual clock, and by letting
// the whole program read it through its serial slot. A command is the address with its high byte
// first, two data bytes and the opcode last, so address 0x0100 goes out as 01 00. The expected
// memory is built afresh from the demo channel table and compared with the bytes read or with the
// memory file. That file outlives a radio object, so the loops over cases call Fresh to start each
// one in an empty folder.
std::string Frame(int address, std::uint8_t opcode, std::uint8_t p3 = 0, std::uint8_t p4 = 0) {
  return {static_cast<char>(address >> 8), static_cast<char>(address & 0xFF), static_cast<char>(p3),
          static_cast<char>(p4), static_cast<char>(opcode)};
}

// Builds the expected memory without a radio object. The check is an EXPECT because a gtest ASSERT
// returns without a value, which a function returning a string does not allow.
std::string DemoImageBytes() {
  auto image = std::make_unique<sim::MemoryImage>();
  StringSource table{std::string(DemoChannelsTable())};
  std::string error;
  EXPECT_TRUE(MakeDemoImage(table, "demo", *image, error)) << error;
  return {reinterpret_cast<const char*>(image->data()), image->size()};
}

// Rows of a table by channel number, the header left out.
std::map<int, std::string> RowsByChannel(const std::string& table) {
  std::map<int, std::string> rows;
  std::size_t start = table.find("\r\n") + 2;
  // A row counts only when its line end is found, so text after the last one is dropped. The
  // channel number is characters 4 to 6: a row beginning "M; ;005;" is stored under 5.
  for (std::size_t end; (end = table.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string row = table.substr(start, end - start);
    rows[std::stoi(row.substr(4, 3))] = row;
  }
  return rows;
}

class DemoRadioTest : public FakesTest {};

TEST_F(DemoRadioTest, AnswersAReadAfterTheCommandAndTheAnswerHaveCrossedTheLine) {
  struct Case {
    CatSpeed speed;
    std::int64_t firstByteMs;  // 5 command and 1 answer characters of 11 bits, rounded up
    std::int64_t secondByteMs;
  };
  // At 9600 baud six characters are 66 bits or 6.875 ms, so the first byte is due at 7; a seventh
  // makes 77 bits or 8.02 ms, so the second is due at 9.
  const Case cases[] = {
      {CatSpeed::Baud38400, 2, 3}, {CatSpeed::Baud9600, 7, 9}, {CatSpeed::Baud4800, 14, 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(BaudRate(c.speed));
    Fresh();
    // Close to the wrap of the 32-bit millisecond count, which the pace must survive.
    clock.offset = std::numeric_limits<std::int32_t>::max() - 3;
    DemoRadio demo(clock);
    ASSERT_TRUE(demo.Open(ComPort(1), {c.speed}));
    const int address = ChannelRecordAddress(1);
    demo.Write(Frame(address, sim::ReadEeprom));
    const std::string memory = DemoImageBytes();
    unsigned char byte = 0;
    // Nothing may come one millisecond early, which pins the due time from both sides.
    clock.now = c.firstByteMs - 1;
    EXPECT_EQ(demo.ReadByte(byte), 0);
    clock.now = c.firstByteMs;
    ASSERT_EQ(demo.ReadByte(byte), 1);
    EXPECT_EQ(byte, static_cast<unsigned char>(memory[static_cast<std::size_t>(address)]));
    EXPECT_EQ(demo.ReadByte(byte), 0);
    clock.now = c.secondByteMs;
    ASSERT_EQ(demo.ReadByte(byte), 1);
    EXPECT_EQ(byte, static_cast<unsigned char>(memory[static_cast<std::size_t>(address) + 1]));
    EXPECT_EQ(demo.ReadByte(byte), 0);
  }
}

TEST_F(DemoRadioTest, WaitsUntilTheAnswerIsDueOrTheTimeIsUp) {
  DemoRadio demo(clock);
  ASSERT_TRUE(demo.Open(ComPort(3), {CatSpeed::Baud9600}));
  demo.Write(Frame(0x0100, sim::WriteEeprom, 1, 2));
  demo.WaitForInput(1500);
  EXPECT_EQ(clock.now, 7);  // 5 + 1 characters of 1146 us
  unsigned char byte = 0xFF;
  ASSERT_EQ(demo.ReadByte(byte), 1);
  EXPECT_EQ(byte, sim::WriteAnswer);
  // An opcode the radio does not know gets no answer, as from the simulator.
  demo.Write(Frame(0x0100, 0x07));
  demo.WaitForInput(1500);
  // The second command went out at 7, so the full wait of 1500 ends at 1507.
  EXPECT_EQ(clock.now, 1507);
  EXPECT_EQ(demo.ReadByte(byte), 0);
  demo.Close();
  EXPECT_EQ(demo.ReadByte(byte), -1);
}

TEST_F(DemoRadioTest, TheProgramReadsTheDemoChannelsInBothModes) {
  const std::map<int, std::string> demoRows = RowsByChannel(std::string(DemoChannelsTable()));
  // Keeps the comparison below from passing on an empty or nearly empty demo table.
  ASSERT_GT(demoRows.size(), 20u);
  for (const bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast" : "normal");
    Fresh();
    DemoRadio demo(clock);
    Platform platform = fakes.Get();
    platform.serial = &demo;
    Program program(platform, {fast, true});
    program.settings().portChosen = program.settings().speedChosen = true;
    program.settings().speed = CatSpeed::Baud38400;
    EXPECT_TRUE(fakes::ChoiceEnds(program, MenuSlotOf(MenuAction::Read, 0), ExitDone));
    const std::map<int, std::string> read = RowsByChannel(fakes::ReadFile(TableFileName));
    ASSERT_EQ(read.size(), static_cast<std::size_t>(ChannelCount));
    for (const auto& [channel, row] : read) {
      const auto demoRow = demoRows.find(channel);
      if (demoRow != demoRows.end()) {
        EXPECT_EQ(row, demoRow->second);
      } else {
        // The first eight characters are the two leading columns, the number and their separators;
        // the rest must be blank in a channel the demo table does not list.
        EXPECT_EQ(row.substr(8), "   ;        ;        ;   ;        ; ") << row;
      }
    }
    // Reading writes nothing to the radio, so its memory file is the first run's.
    EXPECT_EQ(fakes::ReadFile(DemoImageName), DemoImageBytes());
  }
}

TEST_F(DemoRadioTest, KeepsItsMemoryInTheWorkingFolderBetweenRuns) {
  const int address = ChannelRecordAddress(5);
  {
    DemoRadio demo(clock);
    ASSERT_TRUE(demo.Open(ComPort(1), {}));
    EXPECT_EQ(fakes::ReadFile(DemoImageName), DemoImageBytes());  // made on the first run
    demo.Write(Frame(address, sim::WriteEeprom, 0xAB, 0xCD));
    // The file is compared only after Close, and the block ends this radio's life before the next
    // one opens the same file.
    demo.Close();
    EXPECT_TRUE(demo.Saved());
  }
  std::string expected = DemoImageBytes();
  expected[static_cast<std::size_t>(address)] = static_cast<char>(0xAB);
  expected[static_cast<std::size_t>(address) + 1] = static_cast<char>(0xCD);
  EXPECT_EQ(fakes::ReadFile(DemoImageName), expected);

  DemoRadio next(clock);
  ASSERT_TRUE(next.Open(ComPort(1), {}));
  // An answer carries two consecutive bytes, so reading from one address lower brings 0xAB as the
  // second.
  next.Write(Frame(address - 1, sim::ReadEeprom));
  unsigned char byte = 0;
  next.WaitForInput(100);
  ASSERT_EQ(next.ReadByte(byte), 1);
  next.WaitForInput(100);
  ASSERT_EQ(next.ReadByte(byte), 1);
  EXPECT_EQ(byte, 0xAB);
}

TEST_F(DemoRadioTest, AMemoryFileThatIsNotARadioIsRefusedAndLeftAlone) {
  struct Case {
    const char* what;
    std::string content;
  };
  // A full memory is 65536 bytes, so the sizes just below and just above it are tried.
  const Case cases[] = {{"empty", ""},
                        {"one byte short", std::string(65535, '\x11')},
                        {"one byte long", std::string(65537, '\x11')}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    fakes::WriteFile(DemoImageName, c.content);
    DemoRadio demo(clock);
    EXPECT_FALSE(demo.Open(ComPort(1), {}));
    EXPECT_EQ(demo.LastOpenFailure().device, DemoImageName);
    // Close after a refused Open must not write the file either.
    demo.Close();
    EXPECT_EQ(fakes::ReadFile(DemoImageName), c.content);
  }
  Fresh();
  std::filesystem::create_directory(DemoImageName);
  DemoRadio demo(clock);
  EXPECT_FALSE(demo.Open(ComPort(1), {}));
  EXPECT_TRUE(std::filesystem::is_directory(DemoImageName));
}

}  // namespace
}  // namespace kanalkit

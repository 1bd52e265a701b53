// The link through the program's own serial device and clock, against the simulator on a real
// pseudo-terminal: what a read yields, what a write stores, what line the radio saw, and both
// modes of a readout giving the same table.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "codec/record_layout.h"
#include "fakes/fake_platform.h"
#include "fakes/lines_sink.h"
#include "fakes/quiet_view.h"
#include "link/cat_link.h"
#include "platform/qt/qt_serial_device.h"
#include "platform/qt/system_clock.h"
#include "sim_launcher.h"
#include "table/table_format.h"
#include "transfer/readout.h"

namespace kanalkit {
namespace {

std::string TempPath(const std::string& what) {
  return (std::filesystem::temp_directory_path() /
          ("kanalkit-" + what + "-" + std::to_string(getpid())))
      .string();
}

TEST(CatLinkThroughSimulator, ReadYieldsTheByteAndTheNextWriteStoresTwoBytes) {
  std::vector<char> image(65536, 0);
  image[0x0544] = 0x11;
  image[0x0545] = 0x22;
  const std::string imagePath = TempPath("exchange");
  std::ofstream(imagePath, std::ios::binary).write(image.data(), 65536);
  sim::SimLauncher radio(KANALKIT_SIM_PATH, {"--image", imagePath, "--save", imagePath + ".out"});
  ASSERT_TRUE(radio.Ready());

  fakes::FakeWindow window;
  SystemClock clock;
  QtSerialDevice serial;
  CatLink link(serial, clock, nullptr);
  ASSERT_EQ(link.Open({ComPort(1), CatSpeed::Baud9600}).status, OpenStatus::Ok);

  ReadResult read = link.ReadEeprom(0x0544);
  EXPECT_EQ(read.status, LinkStatus::Ok);
  EXPECT_EQ(read.bytes, (std::array<std::uint8_t, 2>{0x11, 0x22}));

  EXPECT_EQ(link.WriteEeprom(0x050F, 0x7F, 0xFF), LinkStatus::Ok);
  read = link.ReadEeprom(0x050E);
  EXPECT_EQ(read.bytes[1], 0x7F);
  read = link.ReadEeprom(0x050F);
  EXPECT_EQ(read.bytes, (std::array<std::uint8_t, 2>{0x7F, 0xFF}));
  EXPECT_EQ(link.ExchangeCount(), 4);
  link.Close();

  const std::string report = radio.Stop();
  EXPECT_NE(report.find("line: 9600 8N2 flow=none"), std::string::npos) << report;
  std::ifstream saved(imagePath + ".out", std::ios::binary);
  std::string after((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  ASSERT_EQ(after.size(), 65536u);
  EXPECT_EQ(after[0x050F], 0x7F);
  EXPECT_EQ(static_cast<unsigned char>(after[0x0510]), 0xFF);
  std::filesystem::remove(imagePath);
  std::filesystem::remove(imagePath + ".out");
}

TEST(CatLinkThroughSimulator, BothModesReadTheSameTable) {
  // Two channels in use, one at each end of the map.
  std::vector<char> image(65536, 0);
  fakes::Noise noise(857);
  for (int n : {1, 210}) {
    for (int i = 0; i < RecordLength; ++i) {
      image[RecordByteAt(n, i).Value()] = static_cast<char>(noise.Byte());
    }
    image[UsedBitAt(n).Value()] |= static_cast<char>(1 << ChannelUsedLocation(n).bit);
  }
  const std::string imagePath = TempPath("modes");
  std::ofstream(imagePath, std::ios::binary).write(image.data(), 65536);
  sim::SimLauncher radio(KANALKIT_SIM_PATH, {"--image", imagePath, "--latency-ms", "3"});
  ASSERT_TRUE(radio.Ready());

  std::vector<std::string> tables[2];
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast);
    fakes::FakeWindow window;
    SystemClock clock;
    QtSerialDevice serial;
    CatLink link(serial, clock, nullptr);
    link.SetFast(fast);
    ASSERT_EQ(link.Open({ComPort(1), CatSpeed::Baud38400}).status, OpenStatus::Ok);
    fakes::LinesSink sink;
    fakes::QuietView view;
    EXPECT_EQ(ReadAllChannels(link, sink, view).end, TransferEnd::Done);
    // Fast mode: the map and each record in pairs, and two cross-check reads after each.
    EXPECT_EQ(link.ExchangeCount(), fast ? 30 + 2 * 30 : 28 + 2 * 29);
    link.Close();
    ASSERT_EQ(sink.lines.size(), 211u);
    tables[fast ? 1 : 0] = sink.lines;
  }
  EXPECT_EQ(tables[0], tables[1]);
  EXPECT_NE(ColumnText(tables[0][1], Column::Mode), "   ");  // channel 1 is in the table
  std::filesystem::remove(imagePath);
}

}  // namespace
}  // namespace kanalkit

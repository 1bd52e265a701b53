// The exchange through the program's own serial device and clock, against the simulator on a
// real pseudo-terminal: what a read yields, what a write stores, what line the radio saw.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "fakes/fake_platform.h"
#include "link/cat_exchange.h"
#include "link/serial_port.h"
#include "platform/qt/qt_serial_device.h"
#include "platform/qt/system_clock.h"
#include "shell/program_state.h"
#include "sim_launcher.h"

namespace kanalkit {
namespace {

TEST(CatExchangeThroughSimulator, ReadYieldsTheNextAddressAndWriteStoresTwoBytes) {
  std::vector<char> image(65536, 0);
  image[0x0544] = 0x11;
  image[0x0545] = 0x22;  // read with 0x0544 yields this one
  const std::string imagePath =
      (std::filesystem::temp_directory_path() / ("kanalkit-exchange-" + std::to_string(getpid())))
          .string();
  std::ofstream(imagePath, std::ios::binary).write(image.data(), 65536);
  sim::SimLauncher radio(KANALKIT_SIM_PATH, {"--image", imagePath, "--save", imagePath + ".out"});
  ASSERT_TRUE(radio.Ready());

  fakes::FakeWindow window;
  fakes::FakeClock unused;
  fakes::FakeRadio unusedRadio(unused);
  fakes::FakeProcess process;
  fakes::InstallFakes(window, unused, unusedRadio, process);
  SystemClock clock;
  QtSerialDevice serial;
  InstallPlatform({&window, &clock, &serial, &process});
  State().CatSpeed = "9600";
  Port().PortName = "com1:";
  OpenPort();

  SendCommand(BuildFrame(ReadEeprom, 0x0544));
  ReceiveReply();
  EXPECT_EQ(Replies().ReplyHexText, "22 ");

  SendHexCommand("050F", "7FFF", "BC");
  Replies() = ReplyCollectors{};
  SendHexCommand("050E", "0000", "BB");  // yields the byte stored at 0x050F
  SendHexCommand("050F", "0000", "BB");  // and at 0x0510
  EXPECT_EQ(Replies().ReplyHexText, "7F FF ");
  ClosePort();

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

}  // namespace
}  // namespace kanalkit

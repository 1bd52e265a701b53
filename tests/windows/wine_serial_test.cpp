// The Windows serial code (Qt SerialPort on COM1) under Wine, against the radio simulator on a
// pseudo-terminal that Wine maps to COM1: what reads yield, what writes store, both modes of a
// long run of reads, and the ports that do not open. Run by wine_serial_test.sh, which starts
// the simulator and maps the port; the image it serves is named in KANALKIT_SIM_IMAGE.
#include <gtest/gtest.h>
#include <windows.h>

#include <QCoreApplication>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fakes/fake_platform.h"
#include "link/cat_link.h"
#include "platform/qt/qt_serial_device.h"
#include "platform/qt/system_clock.h"
#include "platform/qt/termination.h"

namespace kanalkit {
namespace {

bool RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class WineSerialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("KANALKIT_SIM_IMAGE");
    if (path == nullptr) GTEST_SKIP() << "needs the simulator on COM1 (wine_serial_test.sh)";
    std::ifstream in(path, std::ios::binary);
    image_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_EQ(image_.size(), 65536u);
    // The clock and the port wait as in the program: on the termination's precise sleep.
    clock_.WakeOn(&termination_);
  }
  std::uint8_t At(int address) const {
    return static_cast<std::uint8_t>(image_[static_cast<std::size_t>(address)]);
  }

  std::string image_;
  SignalTermination termination_;
  fakes::FakeWindow window_;
  SystemClock clock_;
};

TEST_F(WineSerialTest, ReadsInBothModesGiveTheImageAndAWriteIsStored) {
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast);
    QtSerialDevice serial;
    serial.WakeOn(&termination_);
    CatLink link(serial, clock_, nullptr);
    link.SetFast(fast);
    ASSERT_EQ(link.Open({ComPort(1), fast ? CatSpeed::Baud38400 : CatSpeed::Baud9600}).status,
              OpenStatus::Ok);
    // Channel memory from its map on: bytes every earlier read left in Wine's queue would show.
    for (int address = 0x0544; address < 0x0544 + (fast ? 200 : 100); ++address) {
      const ReadResult read = link.ReadEeprom(static_cast<std::uint16_t>(address));
      ASSERT_EQ(read.status, LinkStatus::Ok) << address;
      EXPECT_EQ(read.bytes[0], At(address)) << address;
      EXPECT_EQ(read.bytes[1], At(address + 1)) << address;
    }
    link.Close();
  }
  QtSerialDevice serial;
  CatLink link(serial, clock_, nullptr);
  ASSERT_EQ(link.Open({ComPort(1), CatSpeed::Baud4800}).status, OpenStatus::Ok);
  EXPECT_EQ(link.WriteEeprom(0x050F, 0x7F, 0xFF), LinkStatus::Ok);
  const ReadResult read = link.ReadEeprom(0x050F);
  EXPECT_EQ(read.bytes, (std::array<std::uint8_t, 2>{0x7F, 0xFF}));
  link.Close();
}

TEST_F(WineSerialTest, APortThatIsNotThereIsNamedAsMissing) {
  QtSerialDevice serial;
  EXPECT_FALSE(serial.Open(ComPort(5), LineSettings{}));
  EXPECT_EQ(serial.LastOpenFailure().device, "COM5");
  if (RunningUnderWine() && serial.LastOpenFailure().problem == OpenProblem::Other) {
    GTEST_SKIP() << "Wine opens a port mapped to a missing device and fails at the first read";
  }
  EXPECT_EQ(serial.LastOpenFailure().problem, OpenProblem::Missing);
}

TEST_F(WineSerialTest, APortHeldByAnotherProgramIsNamedAsBusy) {
  QtSerialDevice first;
  ASSERT_TRUE(first.Open(ComPort(1), LineSettings{}));
  QtSerialDevice second;
  if (second.Open(ComPort(1), LineSettings{})) {
    GTEST_SKIP() << "Wine opens a port twice; Windows opens it for one program only";
  }
  EXPECT_EQ(second.LastOpenFailure().device, "COM1");
  EXPECT_EQ(second.LastOpenFailure().problem, OpenProblem::Busy);
}

}  // namespace
}  // namespace kanalkit

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

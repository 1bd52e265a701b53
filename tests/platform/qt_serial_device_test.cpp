// The serial device on real pseudo-terminals: the settings the other end sees, the comN link,
// writes that leave at once, the non-blocking read and bounded wait (also cut short by a
// termination signal), and the device's own settings given back on close.
#include "platform/qt/qt_serial_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/port_texts.h"
#include "platform/qt/termination.h"

namespace kanalkit {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

long long MsSince(Steady::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start).count();
}

// A pseudo-terminal whose slave is reached through a link "com3" in a temporary working
// directory, as a user would link a USB cable.
class PtyPort : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = ptsname(master_);
    termios raw{};
    ASSERT_EQ(tcgetattr(master_, &raw), 0);
    cfmakeraw(&raw);
    tcsetattr(master_, TCSANOW, &raw);

    oldDir_ = fs::current_path();
    char pattern[] = "/tmp/kanalkit-pty-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
    fs::create_symlink(slave_, "com3");
  }
  void TearDown() override {
    device_.Close();
    if (master_ >= 0) close(master_);
    fs::current_path(oldDir_);
    fs::remove_all(dir_);
  }

  void OpenAt(CatSpeed speed) { ASSERT_TRUE(device_.Open(ComPort(3), LineSettings{speed})); }

  // What reached the other end within the time given.
  std::string ReadMaster(int timeoutMs) {
    std::string got;
    pollfd pfd{master_, POLLIN, 0};
    const auto start = Steady::now();
    while (poll(&pfd, 1, std::max<long long>(0, timeoutMs - MsSince(start))) > 0) {
      char buffer[64];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
      timeoutMs = 50;  // the rest of a burst follows at once
    }
    return got;
  }

  int master_ = -1;
  std::string slave_;
  fs::path oldDir_;
  fs::path dir_;
  QtSerialDevice device_;
};

TEST_F(PtyPort, OtherEndSeesEachCatSpeedWithEightDataBitsNoParityTwoStopBits) {
  const struct {
    CatSpeed speed;
    speed_t seen;
  } cases[] = {
      {CatSpeed::Baud4800, B4800}, {CatSpeed::Baud9600, B9600}, {CatSpeed::Baud38400, B38400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(BaudRate(c.speed));
    OpenAt(c.speed);
    termios seen{};
    ASSERT_EQ(tcgetattr(master_, &seen), 0);
    EXPECT_EQ(cfgetospeed(&seen), c.seen);
    EXPECT_EQ(cfgetispeed(&seen), c.seen);
    EXPECT_EQ(seen.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(seen.c_cflag & PARENB, 0u);
    EXPECT_NE(seen.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(seen.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(seen.c_iflag & (IXON | IXOFF), 0u);
    device_.Close();
  }
}

TEST_F(PtyPort, ResolvesTheLinkInTheWorkingDirectoryElseTheBuiltInPort) {
  EXPECT_EQ(ResolvePortDevice(ComPort(3)), fs::canonical(slave_).string());
  EXPECT_EQ(ResolvePortDevice(ComPort(1)), "/dev/ttyS0");
  EXPECT_EQ(ResolvePortDevice(ComPort(5)), "/dev/ttyS4");
}

// The box of a radio that does not answer says whether COM3 was the link com3 or, without one,
// the built-in port (where a USB cable never is).
TEST_F(PtyPort, TheNoAnswerNoteNamesTheLinkOrItsAbsence) {
  const std::string linked = fs::canonical(slave_).string();
  EXPECT_EQ(NoAnswerDeviceNote(3, linked),
            "COM3 ist der Link com3 im Ordner; er zeigt auf " + linked + ". Ist das das Kabel?");
  EXPECT_EQ(NoAnswerDeviceNote(1, "/dev/ttyS0"),
            "Im Ordner gibt es keinen Link com1, also ist COM1 die eingebaute Schnittstelle "
            "/dev/ttyS0. Für ein USB-Kabel den Link anlegen:\nln -s /dev/ttyUSB0 com1 (oder das "
            "Gerät, das beim Einstecken erscheint)");
}

TEST_F(PtyPort, MissingDeviceFailsToOpen) {
  // A link to nothing must fail, not fall back to /dev/ttyS1.
  fs::create_symlink(dir_ / "no-such-device", "com2");
  EXPECT_FALSE(device_.Open(ComPort(2), LineSettings{CatSpeed::Baud9600}));
  EXPECT_EQ(device_.LastOpenFailure().problem, OpenProblem::Missing);
}

TEST_F(PtyPort, WrittenFrameArrivesWithoutAnEventLoop) {
  OpenAt(CatSpeed::Baud9600);
  const std::string frame("\x00\x55\x00\x00\xBB", 5);
  device_.Write(frame);
  EXPECT_EQ(ReadMaster(500), frame);
}

TEST_F(PtyPort, ReadByteTakesOneByteAtATimeAndNeverWaits) {
  OpenAt(CatSpeed::Baud9600);
  unsigned char byte = 0xEE;
  const auto start = Steady::now();
  EXPECT_EQ(device_.ReadByte(byte), 0);
  EXPECT_LT(MsSince(start), 50);

  ASSERT_EQ(write(master_, "\x12\x34", 2), 2);
  device_.WaitForInput(1000);
  EXPECT_EQ(device_.ReadByte(byte), 1);
  EXPECT_EQ(byte, 0x12);
  // Both bytes of a reply are taken one after the other, the second without a wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(device_.ReadByte(byte), 1);
  EXPECT_EQ(byte, 0x34);
  EXPECT_EQ(device_.ReadByte(byte), 0);
}

TEST_F(PtyPort, WaitForInputEndsWhenAByteArrivesAndWaitsTheTimeWhenNoneComes) {
  OpenAt(CatSpeed::Baud4800);
  auto start = Steady::now();
  device_.WaitForInput(200);
  EXPECT_GE(MsSince(start), 195);

  std::thread sender([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    (void)!write(master_, "\x07", 1);
  });
  start = Steady::now();
  device_.WaitForInput(5000);
  const long long waited = MsSince(start);
  sender.join();
  EXPECT_LT(waited, 2000);
  unsigned char byte = 0;
  EXPECT_EQ(device_.ReadByte(byte), 1);
  EXPECT_EQ(byte, 0x07);
}

TEST_F(PtyPort, VanishedDeviceReportsAnErrorAndTheWaitStillSleeps) {
  OpenAt(CatSpeed::Baud9600);
  close(master_);
  master_ = -1;
  unsigned char byte = 0;
  EXPECT_LT(device_.ReadByte(byte), 0);
  // The caller loops on WaitForInput until its deadline: returning at once would spin.
  const auto start = Steady::now();
  device_.WaitForInput(150);
  EXPECT_GE(MsSince(start), 145);
  EXPECT_LT(device_.ReadByte(byte), 0);
}

TEST_F(PtyPort, WithTheSignalPipeAByteStillEndsTheWaitAndASignalEndsItToo) {
  SignalTermination termination;
  ASSERT_TRUE(termination.Install());
  device_.WakeOn(&termination);
  OpenAt(CatSpeed::Baud9600);
  std::thread sender([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    (void)!write(master_, "\x07", 1);
  });
  auto start = Steady::now();
  device_.WaitForInput(5000);
  sender.join();
  EXPECT_LT(MsSince(start), 2000);
  unsigned char byte = 0;
  EXPECT_EQ(device_.ReadByte(byte), 1);
  EXPECT_EQ(byte, 0x07);

  start = Steady::now();
  device_.WaitForInput(100);
  EXPECT_GE(MsSince(start), 95);

  std::thread killer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(getpid(), SIGTERM);
  });
  start = Steady::now();
  device_.WaitForInput(5000);
  killer.join();
  EXPECT_LT(MsSince(start), 1500);
  EXPECT_EQ(termination.Pending(), SIGTERM);
  device_.WakeOn(nullptr);
}

TEST_F(PtyPort, CloseGivesTheDeviceBackItsEarlierSettings) {
  // Held open so the terminal's settings live on between the device's open and close.
  const int keep = open(slave_.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(keep, 0);
  termios cooked{};
  ASSERT_EQ(tcgetattr(keep, &cooked), 0);
  cooked.c_lflag |= ICANON | ECHO | ISIG;
  cooked.c_iflag |= ICRNL | IXON;
  cfsetispeed(&cooked, B1200);
  cfsetospeed(&cooked, B1200);
  ASSERT_EQ(tcsetattr(keep, TCSANOW, &cooked), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(keep, &before), 0);

  OpenAt(CatSpeed::Baud38400);
  termios during{};
  ASSERT_EQ(tcgetattr(keep, &during), 0);
  EXPECT_EQ(cfgetospeed(&during), B38400);
  EXPECT_EQ(during.c_lflag & ICANON, 0u);
  device_.Close();

  termios after{};
  ASSERT_EQ(tcgetattr(keep, &after), 0);
  close(keep);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(cfgetospeed(&after), B1200);
  EXPECT_EQ(cfgetispeed(&after), B1200);
  for (int i = 0; i < NCCS; ++i) EXPECT_EQ(after.c_cc[i], before.c_cc[i]) << i;
}

TEST_F(PtyPort, CloseOnlyClosesWhatWasOpened) {
  device_.Close();  // nothing open: harmless
  OpenAt(CatSpeed::Baud9600);
  device_.Close();
  unsigned char byte = 0;
  EXPECT_LT(device_.ReadByte(byte), 0);
  // The device is free again for the next open.
  OpenAt(CatSpeed::Baud38400);
}

}  // namespace
}  // namespace kanalkit

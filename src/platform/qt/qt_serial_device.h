// The serial device on Qt SerialPort: the program's ports mapped to the host's devices,
// raw 8-bit line settings, unbuffered writes and non-blocking reads. Drives no modem line.
#pragma once

#include <QSerialPort>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace kanalkit {

// The system's side (platform/posix, platform/windows):
// The device behind a port. On Windows COM3 is COM3. On POSIX it is the canonical target of a
// link (or file) named com3 in the current working directory, so that a USB cable can be used
// with `ln -s /dev/ttyUSB0 com3`, and /dev/ttyS2 when there is none.
std::string ResolvePortDevice(ComPort port);
// After a failed open: the device as the user should look for it and why.
SerialOpenFailure DescribeOpenFailure(ComPort port, QSerialPort::SerialPortError error);
// The system's timers at their finest while a port is open (Windows: 1 ms instead of 15.6);
// nothing where they are fine anyway.
void HoldFineTimers(bool hold);

class SignalTermination;

class QtSerialDevice final : public SerialDevice {
 public:
  // From here on the wait for input ends early once a termination signal has arrived.
  void WakeOn(SignalTermination* termination) { termination_ = termination; }
  // Called before every wait for input: the window puts what it holds back on the screen.
  void BeforeEachWait(std::function<void()> hook) { beforeWait_ = std::move(hook); }
  bool Open(ComPort port, const LineSettings& settings) override;
  SerialOpenFailure LastOpenFailure() const override;
  std::string OpenedDevice() const override { return device_; }
  void Close() override;
  void Write(std::string_view bytes) override;
  int ReadByte(unsigned char& byte) override;
  void WaitForInput(int32_t ms) override;

 private:
  bool Apply(const LineSettings& settings);
  bool Failed() const;
  // Takes what the driver holds into the port's buffer, without waiting.
  void Pull();
  // Waits for a byte, an error or a termination; false only when the port woke the wait
  // without a byte and without an error. The system's part.
  bool WaitForPortOrSignal(std::chrono::milliseconds left);
  void SleepUntil(std::chrono::steady_clock::time_point end);

  QSerialPort port_;
  SerialOpenFailure lastFailure_;
  std::string device_;
  SignalTermination* termination_ = nullptr;
  std::function<void()> beforeWait_;
};

}  // namespace kanalkit

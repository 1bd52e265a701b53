#include "platform/qt/qt_serial_device.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/qt/qt_paths.h"
#include "platform/qt/termination.h"

namespace kanalkit {

bool QtSerialDevice::Open(ComPort port, const LineSettings& settings) {
  Close();
  const std::string device = ResolvePortDevice(port);
  device_ = device;
  port_.setPortName(PathToQt(device));
  // Unlimited: every byte the radio sends is kept until the program takes it.
  port_.setReadBufferSize(0);
  port_.clearError();
  if (!port_.open(QIODevice::ReadWrite)) {
    lastFailure_ = DescribeOpenFailure(port, port_.error());
    return false;
  }
  HoldFineTimers(true);  // until Close
  if (!Apply(settings)) {
    lastFailure_ = {device, OpenProblem::SettingsRefused};
    Close();
    return false;
  }
  return true;
}

SerialOpenFailure QtSerialDevice::LastOpenFailure() const { return lastFailure_; }

bool QtSerialDevice::Apply(const LineSettings& settings) {
  if (!port_.isOpen()) return false;
  QSerialPort::DataBits dataBits;
  switch (settings.dataBits) {
    case 5:
      dataBits = QSerialPort::Data5;
      break;
    case 6:
      dataBits = QSerialPort::Data6;
      break;
    case 7:
      dataBits = QSerialPort::Data7;
      break;
    case 8:
      dataBits = QSerialPort::Data8;
      break;
    default:
      return false;
  }
  QSerialPort::Parity parity;
  switch (settings.parity) {
    case 'n':
      parity = QSerialPort::NoParity;
      break;
    case 'e':
      parity = QSerialPort::EvenParity;
      break;
    case 'o':
      parity = QSerialPort::OddParity;
      break;
    case 'm':
      parity = QSerialPort::MarkParity;
      break;
    case 's':
      parity = QSerialPort::SpaceParity;
      break;
    default:
      return false;
  }
  QSerialPort::StopBits stopBits;
  switch (settings.stopBits) {
    case 1:
      stopBits = QSerialPort::OneStop;
      break;
    case 2:
      stopBits = QSerialPort::TwoStop;
      break;
    default:
      return false;
  }
  return port_.setBaudRate(BaudRate(settings.speed)) && port_.setDataBits(dataBits) &&
         port_.setParity(parity) && port_.setStopBits(stopBits) &&
         port_.setFlowControl(QSerialPort::NoFlowControl);
}

void QtSerialDevice::Close() {
  if (port_.isOpen()) {
    port_.close();
    HoldFineTimers(false);
  }
  port_.clearError();
}

void QtSerialDevice::Write(std::string_view bytes) {
  if (!port_.isOpen()) return;
  port_.write(bytes.data(), static_cast<qint64>(bytes.size()));
  // The program runs no event loop while it talks to the radio: hand the bytes to the
  // driver now instead of waiting for a write notification.
  port_.flush();
  // Bounded well inside the reply deadline: five bytes take 12 ms even at 4800 bit/s.
  if (port_.bytesToWrite() > 0) port_.waitForBytesWritten(100);
}

bool QtSerialDevice::Failed() const {
  if (!port_.isOpen()) return true;
  switch (port_.error()) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::NotOpenError:
      return true;
    default:
      return false;
  }
}

int QtSerialDevice::ReadByte(unsigned char& byte) {
  if (Failed()) return -1;
  if (port_.bytesAvailable() == 0) {
    Pull();
    if (Failed()) return -1;
    if (port_.bytesAvailable() == 0) return 0;
  }
  char c = 0;
  if (!port_.getChar(&c)) return -1;
  byte = static_cast<unsigned char>(c);
  return 1;
}

void QtSerialDevice::WaitForInput(int32_t ms) {
  using Steady = std::chrono::steady_clock;
  // Drawing takes its time out of the wait, not on top of it.
  const auto end = Steady::now() + std::chrono::milliseconds(ms);
  if (beforeWait_) beforeWait_();
  for (;;) {
    if (port_.isOpen() && port_.bytesAvailable() > 0) return;
    if (termination_ != nullptr && termination_->Pending() != 0) return;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Steady::now());
    if (left.count() <= 0) return;
    if (Failed()) {
      // A vanished device reports its error at once; sleeping keeps the caller from spinning.
      SleepUntil(end);
      return;
    }
    if (!WaitForPortOrSignal(left)) {
      // Woken without a byte (a hang-up the port has not reported yet): no spinning either.
      SleepUntil(std::min(end, Steady::now() + std::chrono::milliseconds(10)));
    }
  }
}

void QtSerialDevice::SleepUntil(std::chrono::steady_clock::time_point end) {
  if (termination_ != nullptr) {
    termination_->SleepUntil(end);
    return;
  }
  std::this_thread::sleep_until(end);
}

}  // namespace kanalkit

#include "platform/qt/qt_serial_device.h"

#include <poll.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/qt/termination.h"

namespace kanalkit {

namespace {

// The digits of "comN:" (any case), or empty when the name is not of that form.
std::string PortDigits(std::string_view portName) {
  if (portName.size() < 4) return {};
  std::string prefix(portName.substr(0, 3));
  for (char& c : prefix) c = static_cast<char>(c | 0x20);
  if (prefix != "com") return {};
  std::string digits;
  for (char c : portName.substr(3)) {
    if (c == ':') break;
    if (c < '0' || c > '9') return {};
    digits += c;
  }
  return digits;
}

// The device as the user should look for it: where a dangling link points, or the device.
SerialOpenFailure Describe(std::string_view portName, QSerialPort::SerialPortError error) {
  SerialOpenFailure failure;
  failure.device = ResolvePortDevice(portName);
#ifndef _WIN32
  std::error_code ec;
  const std::filesystem::path link = "com" + PortDigits(portName);
  if (std::filesystem::is_symlink(link, ec) && !std::filesystem::exists(link, ec)) {
    failure.device = std::filesystem::read_symlink(link, ec).string();
  }
#endif
  switch (error) {
    case QSerialPort::DeviceNotFoundError:
      failure.problem = OpenProblem::Missing;
      break;
    case QSerialPort::PermissionError:
      // Qt reports a port locked by another program this way too.
      failure.problem =
          errno == EACCES || errno == EPERM ? OpenProblem::PermissionDenied : OpenProblem::Busy;
      break;
    default:
      failure.problem = errno == EBUSY ? OpenProblem::Busy : OpenProblem::Other;
      break;
  }
  return failure;
}

}  // namespace

std::string ResolvePortDevice(std::string_view portName) {
  std::string digits = PortDigits(portName);
  if (digits.empty() || digits == "0") return std::string(portName);
#ifdef _WIN32
  return "COM" + digits;
#else
  namespace fs = std::filesystem;
  const fs::path link = "com" + digits;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(link, ec))) {
    fs::path target = fs::canonical(link, ec);
    // A dangling link names no device; opening the link itself then fails as it should,
    // rather than falling back to a built-in port the user did not choose.
    if (ec) return fs::absolute(link, ec).string();
    return target.string();
  }
  return "/dev/ttyS" + std::to_string(std::stoi(digits) - 1);
#endif
}

bool QtSerialDevice::Open(std::string_view portName, int /*receiveQueue*/, int /*transmitQueue*/) {
  if (port_.isOpen()) port_.close();
  port_.setPortName(QFile::decodeName(QByteArray::fromStdString(ResolvePortDevice(portName))));
  // Unlimited: every byte the radio sends is kept until the program takes it.
  port_.setReadBufferSize(0);
  port_.clearError();
  if (port_.open(QIODevice::ReadWrite)) return true;
  lastFailure_ = Describe(portName, port_.error());
  return false;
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
  return settings.baud > 0 && port_.setBaudRate(settings.baud) && port_.setDataBits(dataBits) &&
         port_.setParity(parity) && port_.setStopBits(stopBits) &&
         port_.setFlowControl(QSerialPort::NoFlowControl);
}

void QtSerialDevice::Close() {
  if (port_.isOpen()) port_.close();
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
    // Pulls what the driver holds into the buffer; a time-out of 0 never blocks.
    if (!port_.waitForReadyRead(0) && port_.error() == QSerialPort::TimeoutError) {
      port_.clearError();
    }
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
  const auto end = Steady::now() + std::chrono::milliseconds(ms);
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

// False only when the port woke the wait without a byte and without an error.
bool QtSerialDevice::WaitForPortOrSignal(std::chrono::milliseconds left) {
  const int wake = termination_ != nullptr ? termination_->WakeDescriptor() : -1;
  if (wake < 0) {
    if (!port_.waitForReadyRead(static_cast<int>(left.count())) &&
        port_.error() == QSerialPort::TimeoutError) {
      port_.clearError();
    }
    return true;
  }
  // Qt's own wait would sleep through a signal: poll the port and the signal pipe together.
  pollfd waits[2] = {{static_cast<int>(port_.handle()), POLLIN, 0}, {wake, POLLIN, 0}};
  const int ready = ::poll(waits, 2, static_cast<int>(left.count()));
  if (ready <= 0 || waits[1].revents != 0) return true;  // the caller's loop decides
  // Takes what the driver holds into the port's buffer; a time-out of 0 never blocks.
  if (!port_.waitForReadyRead(0) && port_.error() == QSerialPort::TimeoutError) {
    port_.clearError();
  }
  return port_.bytesAvailable() > 0 || Failed();
}

}  // namespace kanalkit

// The serial port's system side on POSIX: port names mapped to devices (links comN in the
// working directory), why an open failed, and a wait on the port and the signal pipe at once.
#include <poll.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <QSerialPort>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/qt/qt_serial_device.h"
#include "platform/qt/termination.h"

namespace kanalkit {

// The device as the user should look for it: where a dangling link points, or the device.
SerialOpenFailure DescribeOpenFailure(ComPort port, QSerialPort::SerialPortError error) {
  SerialOpenFailure failure;
  failure.device = ResolvePortDevice(port);
  std::error_code ec;
  const std::filesystem::path link = "com" + std::to_string(port.Number());
  if (std::filesystem::is_symlink(link, ec) && !std::filesystem::exists(link, ec)) {
    failure.device = std::filesystem::read_symlink(link, ec).string();
  }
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

std::string ResolvePortDevice(ComPort port) {
  namespace fs = std::filesystem;
  const fs::path link = "com" + std::to_string(port.Number());
  std::error_code ec;
  if (fs::exists(fs::symlink_status(link, ec))) {
    fs::path target = fs::canonical(link, ec);
    // A dangling link names no device; opening the link itself then fails as it should,
    // rather than falling back to a built-in port the user did not choose.
    if (ec) return fs::absolute(link, ec).string();
    return target.string();
  }
  return "/dev/ttyS" + std::to_string(port.Number() - 1);
}

void HoldFineTimers(bool hold) {
#ifdef __linux__
  // Linux lets a sleep end up to 50 us late (the timer slack) to bunch wake-ups; the link
  // sleeps before every command and would pay that each time.
  static long earlier = 0;
  if (hold) {
    earlier = ::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  } else if (earlier > 0) {
    ::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(earlier), 0, 0, 0);
  }
#else
  (void)hold;
#endif
}

// False only when the port woke the wait without a byte and without an error.
bool QtSerialDevice::WaitForPortOrSignal(std::chrono::milliseconds left) {
  const int wake = termination_ != nullptr ? static_cast<int>(termination_->WakeHandle()) : -1;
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

void QtSerialDevice::Pull() {
  // A time-out of 0 never blocks.
  if (!port_.waitForReadyRead(0) && port_.error() == QSerialPort::TimeoutError) {
    port_.clearError();
  }
}

}  // namespace kanalkit

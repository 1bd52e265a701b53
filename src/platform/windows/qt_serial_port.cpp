// The serial port's system side on Windows: COM1 to COM5 are the ports of that name, a port
// held by another program is named as such, and waits poll the port in short steps so that a
// termination ends them too.
#include <windows.h>
// After windows.h:
#include <timeapi.h>

#include <QSerialPort>
#include <algorithm>
#include <chrono>
#include <string>

#include "platform/qt/qt_serial_device.h"
#include "platform/qt/qt_window.h"
#include "platform/qt/termination.h"

namespace kanalkit {

namespace {

// Between two looks at the port while waiting: short against the 55 ms pause.
constexpr std::chrono::milliseconds PollStep{1};
// A radio slower than this to answer (or silent) lets the window show what it painted, and
// again after each PresentEvery; a usual answer does not wait for the display.
constexpr std::chrono::milliseconds PresentAfter{20};
constexpr std::chrono::milliseconds PresentEvery{100};

}  // namespace

std::string ResolvePortDevice(ComPort port) { return port.Label(); }

SerialOpenFailure DescribeOpenFailure(ComPort port, QSerialPort::SerialPortError error) {
  SerialOpenFailure failure;
  failure.device = ResolvePortDevice(port);
  switch (error) {
    case QSerialPort::DeviceNotFoundError:
      failure.problem = OpenProblem::Missing;
      break;
    case QSerialPort::PermissionError:
      // Windows opens a port for one program only: access denied means another one has it.
      failure.problem = OpenProblem::Busy;
      break;
    default:
      failure.problem = OpenProblem::Other;
      break;
  }
  return failure;
}

void HoldFineTimers(bool hold) {
  // The pause between commands is 55 ms and must not grow by a timer tick of 15.6 ms.
  if (hold) {
    timeBeginPeriod(1);
  } else {
    timeEndPeriod(1);
  }
}

void QtSerialDevice::Pull() {
  // Starts a read when none is pending: Qt may be waiting for a port event that Wine (on a
  // pseudo-terminal) has already reported, with bytes left in the queue. On a real port a
  // pending read makes this a no-op, and a new one returns at once with what is there.
  // Repeated while it brings bytes: one read may end with the first byte of an answer whose
  // second is already there, and the bytes of one answer must not look apart in time.
  for (;;) {
    const qint64 before = port_.bytesAvailable();
    port_.setReadBufferSize(0);
    if (!port_.waitForReadyRead(0) && port_.error() == QSerialPort::TimeoutError) {
      port_.clearError();
    }
    if (port_.bytesAvailable() <= before || Failed()) return;
  }
}

bool QtSerialDevice::WaitForPortOrSignal(std::chrono::milliseconds left) {
  using Steady = std::chrono::steady_clock;
  const auto start = Steady::now();
  const auto end = start + left;
  auto present = start + PresentAfter;
  for (;;) {
    if (Steady::now() >= present) {
      PresentWindow();
      present = Steady::now() + PresentEvery;
    }
    Pull();
    if (port_.bytesAvailable() > 0 || Failed()) return true;
    if (termination_ != nullptr && termination_->Pending() != 0) return true;
    if (Steady::now() >= end) return true;
    SleepUntil(std::min(end, Steady::now() + PollStep));
  }
}

}  // namespace kanalkit

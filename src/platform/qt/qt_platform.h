// The platform the program runs on: the Qt main window, the serial device on Qt SerialPort,
// the steady clock, the immediate process exit and the termination signals, gathered for
// InstallPlatform. The signals are caught only once termination().Install() has run.
#pragma once

#include "platform/platform.h"
#include "platform/qt/qt_serial_device.h"
#include "platform/qt/qt_window.h"
#include "platform/qt/system_clock.h"
#include "platform/qt/termination.h"

namespace kanalkit {

class QtPlatform {
 public:
  // Needs a QApplication.
  QtPlatform() {
    clock_.WakeOn(&termination_);
    serial_.WakeOn(&termination_);
    // The window draws lazily while text floods in; nothing written stays unseen in a wait.
    clock_.BeforeEachSleep([this] { window_.ShowPending(); });
    serial_.BeforeEachWait([this] { window_.ShowPending(); });
  }
  QtPlatform(const QtPlatform&) = delete;
  QtPlatform& operator=(const QtPlatform&) = delete;

  Platform Get() { return Platform{&window_, &clock_, &serial_, &process_, &termination_}; }

  QtWindow& window() { return window_; }
  QtSerialDevice& serial() { return serial_; }
  SignalTermination& termination() { return termination_; }

 private:
  // First, so that it outlives the clock and the device that wait on it.
  SignalTermination termination_;
  QtWindow window_;
  QtSerialDevice serial_;
  SystemClock clock_;
  ProcessExit process_;
};

}  // namespace kanalkit

// The platform the program runs on: the Qt main window, the serial device on Qt SerialPort,
// the steady clock and the immediate process exit, gathered for InstallPlatform.
#pragma once

#include "platform/platform.h"
#include "platform/qt/qt_serial_device.h"
#include "platform/qt/qt_window.h"
#include "platform/qt/system_clock.h"

namespace kanalkit {

class QtPlatform {
 public:
  QtPlatform() = default;  // needs a QApplication
  QtPlatform(const QtPlatform&) = delete;
  QtPlatform& operator=(const QtPlatform&) = delete;

  Platform Get() { return Platform{&window_, &clock_, &serial_, &process_}; }

  QtWindow& window() { return window_; }
  QtSerialDevice& serial() { return serial_; }

 private:
  QtWindow window_;
  QtSerialDevice serial_;
  SystemClock clock_;
  ProcessExit process_;
};

}  // namespace kanalkit

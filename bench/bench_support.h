// What the benchmarks share: the simulator started on a pseudo-terminal in a scratch folder,
// the program's serial device and clock, and a window that shows nothing.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/qt/qt_serial_device.h"
#include "platform/qt/system_clock.h"
#include "sim_launcher.h"

namespace kanalkit::bench {

// Text, keys and dialogs go nowhere: the figures are those of the link and the procedures.
class NullWindow : public Window {
 public:
  ScreenSize Screen() override { return {1024, 768}; }
  void Open(int, int, int, int) override {}
  void SetTitle(std::string_view) override {}
  void WriteText(std::string_view) override {}
  void EndLine() override {}
  void ClearWindow() override {}
  std::optional<int> TakeKey() override { return std::nullopt; }
  void WaitForKey(int) override {}
  std::string ReadLine(std::string_view, int) override { return {}; }
  void ShowMessage(std::string_view text, MessageIcon) override {
    std::fprintf(stderr, "message: %.*s\n", static_cast<int>(text.size()), text.data());
  }
  void SetStatus(std::string_view) override {}
  void BuildMenuBar(const std::vector<MenuSpec>&) override {}
  void RemoveMenuBar() override {}
  void Close() override {}
  void RunEventLoop(const MenuHandler&) override {}
  std::string SelectFile(std::string_view, const std::vector<FileFilter>&,
                         std::string_view) override {
    return fileToSelect;
  }
  std::string fileToSelect;
};

class AbortOnEnd : public Process {
 public:
  [[noreturn]] void Exit(int code) override {
    std::fprintf(stderr, "the program ended (code %d): the radio did not answer?\n", code);
    std::exit(1);
  }
};

// The simulator on a pty, linked as com1 in a scratch folder that becomes the working folder.
class Simulator : public sim::SimLauncher {
 public:
  explicit Simulator(const std::vector<std::string>& options)
      : SimLauncher(KANALKIT_SIM_PATH, options) {}
};

inline double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

inline double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Time on the wire for one exchange: 5 bytes out, 2 back, 11 bits each (start, 8 data, 2 stop).
inline double WireMs(int baud) { return 7 * 11 * 1000.0 / baud; }

}  // namespace kanalkit::bench

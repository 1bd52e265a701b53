#include "platform/qt/system_clock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "platform/qt/termination.h"

namespace kanalkit {

void SystemClock::Sleep(std::chrono::microseconds time) {
  // Sleeping until a fixed end point keeps an early wake-up from shortening the pause; fixed
  // before the window draws, so that drawing takes its time out of the sleep, not on top.
  const auto end = std::chrono::steady_clock::now() + time;
  if (beforeSleep_) beforeSleep_();
  if (termination_ != nullptr) {
    termination_->SleepUntil(end);
    return;
  }
  while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_until(end);
}

std::chrono::microseconds SystemClock::Now() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

void ProcessExit::Exit(int code) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  // No destructors and no Qt teardown: QApplication still lives on main's stack here.
  std::_Exit(code);
}

}  // namespace kanalkit

// The clock and the end of the process on the host system: plain sleeps on the steady clock and
// an immediate exit. Neither handles window events.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace kanalkit {

class SystemClock final : public Clock {
 public:
  void Sleep(std::chrono::milliseconds time) override;
  int32_t ClockMs() override;
};

class ProcessExit final : public Process {
 public:
  [[noreturn]] void Exit(int code) override;
};

}  // namespace kanalkit

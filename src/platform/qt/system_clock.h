// The clock and the end of the process on the host system: plain sleeps on the steady clock,
// cut short only by a termination signal, and an immediate exit. Neither handles window events.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/platform.h"

namespace kanalkit {

class SignalTermination;

class SystemClock final : public Clock {
 public:
  // From here on a wait ends early once a termination signal has arrived.
  void WakeOn(SignalTermination* termination) { termination_ = termination; }
  // Called before every sleep: the window puts what it holds back on the screen.
  void BeforeEachSleep(std::function<void()> hook) { beforeSleep_ = std::move(hook); }
  void Sleep(std::chrono::microseconds time) override;
  std::chrono::microseconds Now() override;

 private:
  SignalTermination* termination_ = nullptr;
  std::function<void()> beforeSleep_;
};

class ProcessExit final : public Process {
 public:
  [[noreturn]] void Exit(int code) override;
};

}  // namespace kanalkit

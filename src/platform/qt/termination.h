// Termination signals on POSIX: SIGTERM, SIGINT and SIGHUP are caught by a handler that only
// notes the first one and writes a byte to a pipe. The pipe stays readable from then on, so
// sleeps here, a poll() on the pipe and a Qt event loop all wake at once. Ends nothing itself.
#pragma once

#include <QSocketNotifier>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/platform.h"

namespace kanalkit {

class SignalTermination final : public Termination {
 public:
  SignalTermination() = default;
  SignalTermination(const SignalTermination&) = delete;
  SignalTermination& operator=(const SignalTermination&) = delete;
  // Puts the signals' earlier handling back.
  ~SignalTermination() override;

  // Catches the signals from here on; until then they keep their default action. A signal
  // that was ignored when the program started (nohup) stays ignored. Only one object of the
  // process can have them; false for a second one or when no pipe can be made.
  bool Install();
  int Pending() const override;
  // Readable once a signal has arrived; -1 while nothing is installed.
  int WakeDescriptor() const;
  // Sleeps until the time point or a termination signal, whichever comes first; true when a
  // signal ended the sleep (also when one was pending before).
  bool SleepUntil(std::chrono::steady_clock::time_point end) const;

 private:
  bool installed_ = false;
};

// Calls the handler once, from the Qt event loop, when a termination signal has arrived;
// any event loop running then (a modal dialog's included) wakes for it. Made after Install();
// before that it watches nothing.
class TerminationNotifier {
 public:
  TerminationNotifier(const SignalTermination& termination, std::function<void(int)> handler);

 private:
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kanalkit

// Termination as the system sends it, noted only: the first one counts, and from then on sleeps
// here, a wait on the wake handle and a Qt event loop all wake at once. Ends nothing itself.
// POSIX: SIGTERM, SIGINT and SIGHUP, caught by a handler that writes a byte to a pipe.
// Windows: Ctrl+C and Ctrl+Break (as SIGINT), the console closed (as SIGHUP), logging off and
// shutting down (as SIGTERM), seen by a console control handler and, for the window, as
// WM_QUERYENDSESSION; they set an event that stays set.
#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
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
  // process can have them; false for a second one or when no pipe can be made. On POSIX it
  // also ignores SIGXFSZ, so that a file-size limit fails a write instead of ending the process.
  bool Install();
  int Pending() const override;
  // What a wait can wait on: the pipe's read end (POSIX) or the event's handle (Windows),
  // readable or set once a termination has arrived; -1 while nothing is installed.
  std::intptr_t WakeHandle() const;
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
  std::unique_ptr<QObject> notifier_;
};

}  // namespace kanalkit

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <thread>

#include "platform/qt/termination.h"

namespace kanalkit {

namespace {

constexpr std::array<int, 3> TerminationSignals{SIGTERM, SIGINT, SIGHUP};
constexpr std::chrono::microseconds WakeUpStretch{150};

// Process-wide because a signal handler reaches nothing else. Lock-free atomics are safe in a
// handler and seen by every thread, as a plain sig_atomic_t would not be.
std::atomic<int> pendingSignal{0};
std::atomic<int> wakeWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

int wakeReadEnd = -1;
std::array<struct sigaction, TerminationSignals.size()> earlierActions{};
struct sigaction earlierFileSizeAction {};

extern "C" void OnTerminationSignal(int signal) {
  const int savedErrno = errno;
  int none = 0;
  pendingSignal.compare_exchange_strong(none, signal);
  const int descriptor = wakeWriteEnd.load();
  // Non-blocking: a full pipe is readable already, and the handler must never wait.
  if (descriptor >= 0) (void)!::write(descriptor, "T", 1);
  errno = savedErrno;
}

}  // namespace

bool SignalTermination::Install() {
  if (installed_ || wakeReadEnd >= 0) return installed_;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  wakeReadEnd = ends[0];
  wakeWriteEnd.store(ends[1]);
  pendingSignal.store(0);

  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : TerminationSignals) sigaddset(&action.sa_mask, signal);
  // Other calls go on after the handler; the waits here use poll(), which ends anyway.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < TerminationSignals.size(); ++i) {
    sigaction(TerminationSignals[i], nullptr, &earlierActions[i]);
    if (earlierActions[i].sa_handler == SIG_IGN) continue;
    sigaction(TerminationSignals[i], &action, nullptr);
  }
  // A file-size limit (ulimit -f, a quota) would kill the program mid-row with SIGXFSZ and
  // leave the port raw; ignored, the write fails with EFBIG and is reported as any file error.
  sigaction(SIGXFSZ, nullptr, &earlierFileSizeAction);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
  installed_ = true;
  return true;
}

SignalTermination::~SignalTermination() {
  if (!installed_) return;
  for (std::size_t i = 0; i < TerminationSignals.size(); ++i) {
    sigaction(TerminationSignals[i], &earlierActions[i], nullptr);
  }
  sigaction(SIGXFSZ, &earlierFileSizeAction, nullptr);
  const int writeEnd = wakeWriteEnd.exchange(-1);
  ::close(writeEnd);
  ::close(wakeReadEnd);
  wakeReadEnd = -1;
  pendingSignal.store(0);
}

int SignalTermination::Pending() const { return installed_ ? pendingSignal.load() : 0; }

std::intptr_t SignalTermination::WakeHandle() const { return installed_ ? wakeReadEnd : -1; }

bool SignalTermination::SleepUntil(std::chrono::steady_clock::time_point end) const {
  using Steady = std::chrono::steady_clock;
  if (!installed_) {
    while (Steady::now() < end) std::this_thread::sleep_until(end);
    return false;
  }
  for (;;) {
    if (pendingSignal.load() != 0) return true;
    const auto left = std::chrono::ceil<std::chrono::nanoseconds>(end - Steady::now());
    if (left.count() <= 0) return false;
    // The system wakes a sleeper some tens of microseconds late: the last of it is spent
    // awake, so that the pause before each command ends on time.
    if (left <= WakeUpStretch) {
      std::this_thread::yield();
      continue;
    }
    // A time-out in whole milliseconds would end most sleeps up to one too late.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(left - WakeUpStretch);
    const timespec timeout{static_cast<time_t>(seconds.count()),
                           static_cast<long>((left - WakeUpStretch - seconds).count())};
    pollfd wake{wakeReadEnd, POLLIN, 0};
    // Interrupted or woken: the loop looks at the flag again.
    ::ppoll(&wake, 1, &timeout, nullptr);
  }
}

TerminationNotifier::TerminationNotifier(const SignalTermination& termination,
                                         std::function<void(int)> handler) {
  const auto descriptor = static_cast<int>(termination.WakeHandle());
  if (descriptor < 0) return;
  auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read);
  notifier_.reset(notifier);
  // The pipe is never emptied, so that every later wait still sees the signal: the notifier
  // is switched off instead of firing again and again.
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, handler] {
    notifier->setEnabled(false);
    handler(pendingSignal.load());
  });
}

}  // namespace kanalkit

// Termination on Windows: the console's Ctrl+C, Ctrl+Break and close, logging off and shutting
// down. A console control handler and a filter for the window's WM_QUERYENDSESSION and
// WM_ENDSESSION note the first one as the signal POSIX would send (SIGINT, SIGHUP, SIGTERM)
// and set an event that stays set. Ending is the program's own business, as on POSIX.
#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWinEventNotifier>
#include <atomic>
#include <thread>

#include "platform/qt/qt_window.h"
#include "platform/qt/termination.h"

namespace kanalkit {

namespace {

// The numbers the exit status is made from, as on POSIX.
constexpr int HangUp = 1;
constexpr int Interrupt = 2;
constexpr int Terminate = 15;

// How long the console handler holds the process for the program to end in order: the system
// ends it anyway after about 5 seconds (console closed) or 20 (log-off, shutdown).
constexpr DWORD OrderlyEndMs = 20000;
// The last stretch of a sleep is spent yielding: the system's timer wakes a wait only to the
// millisecond, too coarse for the pause between commands.
constexpr auto SpinStretch = std::chrono::milliseconds(2);
// A sleep at least this long shows what the window painted before it, and again after each
// PresentEvery: a pause between commands, the waits before a port opens and at the end.
constexpr auto PresentFor = std::chrono::milliseconds(20);
constexpr auto PresentEvery = std::chrono::milliseconds(100);

std::atomic<int> pendingSignal{0};
std::atomic<bool> owned{false};
HANDLE wakeEvent = nullptr;

void Note(int signal) {
  int none = 0;
  pendingSignal.compare_exchange_strong(none, signal);
  if (wakeEvent != nullptr) SetEvent(wakeEvent);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      Note(Interrupt);
      return TRUE;
    case CTRL_CLOSE_EVENT:
      Note(HangUp);
      break;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      Note(Terminate);
      break;
    default:
      return FALSE;
  }
  // The process ends when this handler returns: the program exits by itself before that.
  Sleep(OrderlyEndMs);
  return TRUE;
}

// Logging off or shutting down as the window hears it. The session waits (with a reason shown)
// until the program has ended the transfer and exited by itself.
class EndSessionFilter final : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override {
    if (type != "windows_generic_MSG" && type != "windows_dispatcher_MSG") return false;
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message == WM_QUERYENDSESSION) {
      Note(Terminate);
      ShutdownBlockReasonCreate(msg->hwnd, L"KANALKIT beendet die \u00DCbertragung.");
      *result = FALSE;
      return true;
    }
    if (msg->message == WM_ENDSESSION && msg->wParam) {
      Note(Terminate);
      *result = 0;
      return true;
    }
    return false;
  }
};

EndSessionFilter endSessionFilter;

}  // namespace

bool SignalTermination::Install() {
  if (installed_ || owned.exchange(true)) return installed_;
  wakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (wakeEvent == nullptr) {
    owned.store(false);
    return false;
  }
  pendingSignal.store(0);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  if (QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->installNativeEventFilter(&endSessionFilter);
  }
  installed_ = true;
  return true;
}

SignalTermination::~SignalTermination() {
  if (!installed_) return;
  if (QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->removeNativeEventFilter(&endSessionFilter);
  }
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  CloseHandle(wakeEvent);
  wakeEvent = nullptr;
  pendingSignal.store(0);
  owned.store(false);
}

int SignalTermination::Pending() const { return installed_ ? pendingSignal.load() : 0; }

std::intptr_t SignalTermination::WakeHandle() const {
  return installed_ ? reinterpret_cast<std::intptr_t>(wakeEvent) : -1;
}

bool SignalTermination::SleepUntil(std::chrono::steady_clock::time_point end) const {
  using Steady = std::chrono::steady_clock;
  Steady::time_point presented{};
  for (;;) {
    if (installed_ && pendingSignal.load() != 0) return true;
    const auto now = Steady::now();
    const auto left = end - now;
    if (left <= Steady::duration::zero()) return false;
    if (left >= PresentFor && now - presented >= PresentEvery) {
      PresentWindow();
      presented = now;
    }
    if (left > SpinStretch) {
      const auto ms = std::chrono::floor<std::chrono::milliseconds>(
                          std::min<Steady::duration>(left - SpinStretch, PresentEvery))
                          .count();
      if (installed_) {
        WaitForSingleObject(wakeEvent, static_cast<DWORD>(ms));
      } else {
        Sleep(static_cast<DWORD>(ms));
      }
    } else {
      std::this_thread::yield();
    }
  }
}

TerminationNotifier::TerminationNotifier(const SignalTermination& termination,
                                         std::function<void(int)> handler) {
  const std::intptr_t event = termination.WakeHandle();
  if (event == -1) return;
  auto* notifier = new QWinEventNotifier(reinterpret_cast<HANDLE>(event));
  notifier_.reset(notifier);
  // The event stays set, so that every later wait still sees it: the notifier is switched off
  // instead of firing again and again.
  QObject::connect(notifier, &QWinEventNotifier::activated, notifier, [notifier, handler] {
    notifier->setEnabled(false);
    handler(pendingSignal.load());
  });
}

}  // namespace kanalkit

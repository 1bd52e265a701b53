// Termination on Windows under Wine: Ctrl+C in the program's console and the session ending
// (WM_QUERYENDSESSION to its window) are noted as SIGINT and SIGTERM, wake a sleep at once and
// the event loop once, and the session is asked to wait. Needs a display for the window
// (wine_termination_test.sh runs it under Xvfb).
#include <gtest/gtest.h>
#include <windows.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>

#include "platform/qt/termination.h"

namespace kanalkit {
namespace {

using Steady = std::chrono::steady_clock;

TEST(WindowsTermination, CtrlCIsAnInterruptThatEndsASleepAtOnce) {
  SignalTermination termination;
  ASSERT_TRUE(termination.Install());
  EXPECT_EQ(termination.Pending(), 0);
  if (GetConsoleWindow() == nullptr && !AllocConsole()) GTEST_SKIP() << "no console here";
  // Ctrl+C reaches the handlers of every process on the console, this one included.
  ASSERT_TRUE(SetConsoleCtrlHandler(nullptr, FALSE));
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  const auto start = Steady::now();
  EXPECT_TRUE(termination.SleepUntil(start + std::chrono::seconds(10)));
  EXPECT_LT(Steady::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(termination.Pending(), 2);
}

TEST(WindowsTermination, TheSessionEndingIsATerminationAndTheSessionWaits) {
  QWidget window;
  window.show();
  SignalTermination termination;
  ASSERT_TRUE(termination.Install());
  int handled = 0;
  TerminationNotifier notifier(termination, [&](int signal) {
    ++handled;
    EXPECT_EQ(signal, 15);
  });
  const auto hwnd = reinterpret_cast<HWND>(window.winId());
  // The program asks the session to wait until it has ended in order.
  EXPECT_EQ(SendMessageW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), FALSE);
  EXPECT_EQ(termination.Pending(), 15);
  EXPECT_TRUE(termination.SleepUntil(Steady::now() + std::chrono::seconds(10)));
  QTimer::singleShot(300, qApp, &QCoreApplication::quit);
  qApp->exec();
  EXPECT_EQ(handled, 1);
}

}  // namespace
}  // namespace kanalkit

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

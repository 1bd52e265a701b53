// Termination signals: noted, never acted upon in the handler; sleeps, the clock and a Qt
// event loop wake for them at once.
#include "platform/qt/termination.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <thread>

#include "platform/qt/system_clock.h"

namespace kanalkit {
namespace {

using Steady = std::chrono::steady_clock;

long long MsSince(Steady::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start).count();
}

// Sent to the whole process from another thread, as kill from outside would.
std::thread SendLater(int signal, int ms) {
  return std::thread([signal, ms] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    ::kill(::getpid(), signal);
  });
}

TEST(SignalTerminationTest, RaisingSigtermMakesItPendingAndEndsASleepAtOnce) {
  SignalTermination termination;
  ASSERT_TRUE(termination.Install());
  EXPECT_EQ(termination.Pending(), 0);
  auto start = Steady::now();
  EXPECT_FALSE(termination.SleepUntil(start + std::chrono::milliseconds(60)));
  EXPECT_GE(MsSince(start), 60);

  ASSERT_EQ(::raise(SIGTERM), 0);  // would end the test run without the handler
  EXPECT_EQ(termination.Pending(), SIGTERM);
  ::raise(SIGINT);  // the first signal is the one that counts
  EXPECT_EQ(termination.Pending(), SIGTERM);
  start = Steady::now();
  EXPECT_TRUE(termination.SleepUntil(start + std::chrono::seconds(5)));
  EXPECT_LT(MsSince(start), 100);
}

TEST(SignalTerminationTest, ASignalFromOutsideCutsTheClocksWaitShort) {
  SignalTermination termination;
  ASSERT_TRUE(termination.Install());
  SystemClock clock;
  clock.WakeOn(&termination);
  std::thread sender = SendLater(SIGHUP, 50);
  const auto start = Steady::now();
  clock.Wait(Ticks{40});  // 2.2 s without the signal
  sender.join();
  EXPECT_LT(MsSince(start), 1500);
  EXPECT_EQ(termination.Pending(), SIGHUP);
}

TEST(SignalTerminationTest, WakesAQtEventLoopOnce) {
  SignalTermination termination;
  ASSERT_TRUE(termination.Install());
  QEventLoop loop;
  int calls = 0;
  int seen = 0;
  TerminationNotifier notifier(termination, [&](int signal) {
    ++calls;
    seen = signal;
    loop.quit();
  });
  QTimer::singleShot(20, [] { ::raise(SIGINT); });
  QTimer::singleShot(3000, &loop, &QEventLoop::quit);
  const auto start = Steady::now();
  loop.exec();
  EXPECT_LT(MsSince(start), 2000);
  EXPECT_EQ(seen, SIGINT);
  // The pipe stays readable for later waits, but the handler is not called again.
  QTimer::singleShot(100, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(calls, 1);
}

TEST(SignalTerminationTest, OneOwnerAtATimeAndTheEarlierHandlingComesBack) {
  struct sigaction before {};
  sigaction(SIGTERM, nullptr, &before);
  {
    SignalTermination termination;
    ASSERT_TRUE(termination.Install());
    SignalTermination second;
    EXPECT_FALSE(second.Install());
    EXPECT_EQ(second.WakeHandle(), -1);
    EXPECT_GE(termination.WakeHandle(), 0);
  }
  struct sigaction after {};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  SignalTermination next;
  EXPECT_TRUE(next.Install());
  EXPECT_EQ(next.Pending(), 0);
}

TEST(SignalTerminationTest, ASignalIgnoredAtStartStaysIgnored) {
  // As nohup starts a program.
  const auto earlier = std::signal(SIGHUP, SIG_IGN);
  {
    SignalTermination termination;
    ASSERT_TRUE(termination.Install());
    ::raise(SIGHUP);
    EXPECT_EQ(termination.Pending(), 0);
  }
  std::signal(SIGHUP, earlier);
}

}  // namespace
}  // namespace kanalkit

// The real clock and the process end: the few things only real time and a real exit can show.
#include "platform/qt/system_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace kanalkit {
namespace {

TEST(SystemClock, WaitSleepsWholePeriodsMeasuredOnNow) {
  SystemClock clock;
  const auto start = std::chrono::steady_clock::now();
  const std::chrono::microseconds before = clock.Now();
  clock.Wait(Ticks{2});
  const std::chrono::microseconds elapsed = clock.Now() - before;
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(110));
  EXPECT_GE(elapsed, std::chrono::milliseconds(110));
  // A part of a millisecond is slept, not rounded away.
  const std::chrono::microseconds sleptAt = clock.Now();
  clock.Sleep(std::chrono::microseconds(1500));
  EXPECT_GE(clock.Now() - sleptAt, std::chrono::microseconds(1500));
  clock.Wait(Ticks{0});
  clock.Sleep(std::chrono::milliseconds(0));
}

TEST(ProcessExitDeathTest, EndsAtOnceWithTheCodeAndFlushesOutput) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Fully buffered, so only a flush before the exit gets the text out.
        static char buffer[256];
        std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
        std::fputs("last words", stderr);
        ProcessExit().Exit(3);
      },
      ::testing::ExitedWithCode(3), "last words");
}

}  // namespace
}  // namespace kanalkit

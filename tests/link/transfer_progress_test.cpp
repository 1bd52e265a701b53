/*
 * Checks the progress line, whose remaining time is the exchanges left times the average duration
 * of those done.
 */
#include "link/transfer_progress.h"

#include <gtest/gtest.h>

namespace kanalkit {
namespace {

TEST(ProgressTextTest, TimeLeftFollowsTheMeasuredExchanges) {
  struct Case {
    double left;
    long done;
    int elapsedMs;
    const char* text;
  } cases[] = {
      {0, 0, 0, "Kanal 37 von 210"},  // nothing measured yet: no guess
      {4000, 100, 6250, "Kanal 37 von 210 \x96 noch etwa 4:10 min"},
      {10, 100, 6000, "Kanal 37 von 210 \x96 noch etwa 0:01 min"},
      {0, 5907, 400000, "Kanal 37 von 210 \x96 noch etwa 0:00 min"},
  };
  // 6250 ms for 100 exchanges is 62.5 ms each, so 4000 more take 250 s, shown as 4:10.
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressText("Kanal 37 von 210", c.left, c.done, c.elapsedMs), c.text);
  }
}

}  // namespace
}  // namespace kanalkit

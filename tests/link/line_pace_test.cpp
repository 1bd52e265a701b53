#include "link/line_pace.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kanalkit {
namespace {

using std::chrono::milliseconds;

constexpr PaceRules Normal{false, milliseconds(55), milliseconds(5), milliseconds(1500)};
constexpr PaceRules Fast{true, milliseconds(0), milliseconds(5), milliseconds(1500)};
constexpr PaceRules FastUnwatched{true, milliseconds(0), milliseconds(5), milliseconds(1500),
                                  false};

struct T {
  int sent, first, last;
  bool awaited;
  bool write = false;  // the answer to a write, which carries no memory bytes
};

// n answers like t, one every `every` ms from `from` on.
std::vector<T> Repeat(T t, int n, int from, int every) {
  std::vector<T> timings;
  for (int i = 0; i < n; ++i) {
    const int at = from + i * every;
    timings.push_back({at, at + t.first, at + t.last, t.awaited, t.write});
  }
  return timings;
}

std::vector<T> Then(std::vector<T> first, const std::vector<T>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// What the rule says after the last of a run of exchanges; -1: the line is not watched. The
// next command is a read; a write never goes before the watch of a read's answer has ended.
TEST(LinePaceTest, QuietAndNextCommandAfterEachRunOfAnswers) {
  struct Case {
    const char* what;
    PaceRules rules;
    std::vector<T> timings;
    int quietUntil, nextCommandAt;
  } const cases[] = {
      {"normal: whole at a look a late sleep made", Normal, {{0, 57, 57, false}}, -1, -1},
      {"normal: whole at the first look", Normal, {{0, 55, 55, false}}, -1, -1},
      // The next command may go at once: the radio takes 60 ms, the watch ends after 5.
      {"normal: a radio slower than the pause", Normal, {{0, 60, 60, true}}, 65, 60},
      {"normal: slower than the pause once, after answers within it",
       Normal,
       {{0, 55, 55, false}, {100, 160, 160, true}},
       165,
       165},
      {"normal: the second byte a little later", Normal, {{0, 55, 56, false}}, 61, 61},
      {"normal: the second byte 100 ms later", Normal, {{0, 55, 155, false}}, 260, 260},
      {"normal: a split answer is remembered",
       Normal,
       {{0, 55, 155, false}, {200, 255, 255, false}},
       360,
       360},
      {"fast: the first answer is watched as long as any may take",
       Fast,
       {{0, 5, 5, true}},
       1505,
       1505},
      {"fast: the first answer, its watch switched off", FastUnwatched, {{0, 5, 5, true}}, 10, 10},
      {"fast: then for the guard", Fast, {{0, 5, 5, true}, {1505, 1510, 1510, true}}, 1515, 1515},
      {"fast: a radio in 60 ms may get the next command before the guard ends",
       Fast,
       {{0, 60, 60, true}, {1450, 1510, 1510, true}},
       1515,
       1510},
      {"fast: a radio in 15 ms waits the guard",
       Fast,
       {{0, 15, 15, true}, {1505, 1520, 1520, true}},
       1525,
       1525},
      {"fast: a write after a write's answer may go before the guard ends",
       Fast,
       {{0, 60, 60, true, true}, {1450, 1510, 1510, true, true}},
       1515,
       1510},
      {"fast: an answer sooner than the slowest is watched until that one's time",
       Fast,
       {{0, 5, 5, true}, {1505, 1565, 1565, true}, {1570, 1575, 1575, true}},
       1570 + 60 + 5,
       1570 + 60 + 5},
      // What a slow spell shows ages out after sixteen answers.
      {"normal: a slow answer fifteen answers ago", Normal,
       Then({{0, 300, 300, true}}, Repeat({0, 55, 55, false}, 15, 400, 55)),
       400 + 14 * 55 + 300 + 5, 400 + 14 * 55 + 300 + 5},
      {"normal: a slow answer sixteen answers ago", Normal,
       Then({{0, 300, 300, true}}, Repeat({0, 55, 55, false}, 16, 400, 55)), -1, -1},
      {"normal: a split answer sixteen answers ago", Normal,
       Then({{0, 55, 355, false}}, Repeat({0, 55, 55, false}, 16, 400, 55)), -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinePace pace(c.rules);
    for (const T& t : c.timings) {
      // On a clock of whole milliseconds, a last byte later than the first was waited for.
      pace.Answered({milliseconds(t.sent), milliseconds(t.first), milliseconds(t.last), t.awaited,
                     !t.write, t.last > t.first});
    }
    const bool afterWrite = c.timings.back().write;
    EXPECT_EQ(pace.Watching(), c.quietUntil >= 0);
    if (!pace.Watching()) continue;
    EXPECT_EQ(pace.QuietUntil(), milliseconds(c.quietUntil));
    EXPECT_EQ(pace.NextCommandAt(false), milliseconds(c.nextCommandAt));
    EXPECT_EQ(pace.NextCommandAt(true), milliseconds(afterWrite ? c.nextCommandAt : c.quietUntil));
    pace.Quiet();
    EXPECT_FALSE(pace.Watching());
  }
}

// On a clock finer than the waits: taking bytes that were all waiting takes time too, which
// says nothing about the line, and a watch ends to the microsecond.
TEST(LinePaceTest, TimingsFinerThanAMillisecond) {
  using std::chrono::microseconds;
  struct Case {
    const char* what;
    PaceRules rules;
    ExchangeTiming timing;
    int quietUntilUs, nextCommandAtUs;  // -1: the line is not watched
  } const cases[] = {
      {"normal: both bytes waiting, taken 40 us apart",
       Normal,
       {microseconds(0), microseconds(55080), microseconds(55120), false, true, false},
       -1,
       -1},
      {"normal: the second byte had to be waited for",
       Normal,
       {microseconds(0), microseconds(55080), microseconds(55400), false, true, true},
       55400 + 5000,
       55400 + 5000},
      {"fast: a guard after the last byte",
       FastUnwatched,
       {microseconds(0), microseconds(3700), microseconds(3990), true, true, true},
       3990 + 5000,
       3990 + 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinePace pace(c.rules);
    pace.Answered(c.timing);
    EXPECT_EQ(pace.Watching(), c.quietUntilUs >= 0);
    if (!pace.Watching()) continue;
    EXPECT_EQ(pace.QuietUntil(), microseconds(c.quietUntilUs));
    EXPECT_EQ(pace.NextCommandAt(false), microseconds(c.nextCommandAtUs));
  }
}

// How long ConfirmAnswers watches the line: after the last whole answer, as long as the last
// command came after the one before (at most pause and time-out), then the guard. Commands
// without an answer move the spacing but not the last answer. -1: nothing to confirm.
TEST(LinePaceTest, ConfirmationWindow) {
  struct Exchange {
    int sent;
    int answered;  // -1: no whole answer
  };
  struct Case {
    const char* what;
    PaceRules rules;
    std::vector<Exchange> exchanges;
    int confirmUntil;
  } const cases[] = {
      {"normal: no command yet", Normal, {}, -1},
      {"fast: its cross-checks confirm", Fast, {{0, 5}, {1505, 1510}}, -1},
      {"normal: one command: the longest an answer may take", Normal, {{0, 55}}, 55 + 1555 + 5},
      {"normal: commands a pause apart", Normal, {{0, 55}, {55, 110}}, 110 + 55 + 5},
      {"normal: a radio slower than the pause", Normal, {{0, 60}, {60, 120}}, 120 + 60 + 5},
      {"normal: the caller took its time between two commands",
       Normal,
       {{0, 55}, {500, 555}},
       555 + 500 + 5},
      {"normal: commands further apart than any answer takes",
       Normal,
       {{0, 55}, {5000, 5055}},
       5055 + 1555 + 5},
      {"normal: the last command got no answer",
       Normal,
       {{0, 55}, {55, 110}, {1700, -1}},
       110 + 1555 + 5},
      {"normal: the only command got no answer", Normal, {{0, -1}}, 0 + 1555 + 5},
      {"normal: a guard of 7 ms at 4800 bit/s",
       RulesFor(false, CatSpeed::Baud4800, true),
       {{0, 55}, {55, 110}},
       110 + 55 + 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinePace pace(c.rules);
    for (const Exchange& e : c.exchanges) {
      pace.Sent(milliseconds(e.sent));
      if (e.answered < 0) continue;
      pace.Answered({milliseconds(e.sent), milliseconds(e.answered), milliseconds(e.answered),
                     false, true, false});
    }
    const std::optional<std::chrono::microseconds> until = pace.ConfirmUntil();
    EXPECT_EQ(until.value_or(milliseconds(-1)), milliseconds(c.confirmUntil));
  }
}

// The program's own figures, as the rules of each mode and speed take them.
TEST(LinePaceTest, RulesOfEachModeAndSpeed) {
  struct Case {
    bool fast;
    CatSpeed speed;
    int pauseMs, guardMs;
  } const cases[] = {
      {false, CatSpeed::Baud38400, 55, 5}, {false, CatSpeed::Baud9600, 55, 5},
      {false, CatSpeed::Baud4800, 55, 7},  // three characters of 2.29 ms
      {true, CatSpeed::Baud38400, 0, 5},   {true, CatSpeed::Baud4800, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(BaudRate(c.speed));
    const PaceRules rules = RulesFor(c.fast, c.speed, true);
    EXPECT_EQ(rules.fast, c.fast);
    EXPECT_EQ(rules.pause, milliseconds(c.pauseMs));
    EXPECT_EQ(rules.guard, milliseconds(c.guardMs));
    EXPECT_EQ(rules.replyTimeout, milliseconds(1500));
    const LinePace pace(rules);
    EXPECT_EQ(pace.AnswerDeadline(milliseconds(100)), milliseconds(100 + c.pauseMs + 1500));
  }
}

}  // namespace
}  // namespace kanalkit

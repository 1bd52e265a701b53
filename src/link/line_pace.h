// The link's one pacing rule: told when each exchange's command went out and its answer came
// in, it says how long to pause before taking an answer and until when, until when the line
// must stay quiet after that answer, when the next command may go, and how long the line is
// watched to confirm the answers so far. Pure: it reads no clock and touches no device.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <optional>

#include "platform/platform.h"

namespace kanalkit {

// Every figure the link keeps time by. The figures are constants, named as such.
struct LineTimings {
  // After every command (normal mode): the radio needs this long before it answers.
  Ticks PauseAfterCommand;
  // How long an answer may take after the pause.
  std::chrono::milliseconds ReplyTimeout;
  // Fast mode: the gap between a whole answer and the next command, at least; at slow speeds
  // the guard is GuardCharacters character times, so that a stray byte can still show.
  std::chrono::milliseconds FastGuardGap;
  int GuardCharacters;
  // A failed exchange is sent again only after the line was quiet this long: a late byte of
  // the failed answer is no part of the new one.
  Ticks CleanLineWait;
  // Around opening and closing the port: the port name shows, and the driver settles.
  Ticks SelectPortWait;
  Ticks ClosePortWait;
};
inline constexpr LineTimings CatTimings{
    .PauseAfterCommand = Ticks{1},
    .ReplyTimeout = std::chrono::milliseconds{1500},
    .FastGuardGap = std::chrono::milliseconds{5},
    .GuardCharacters = 3,
    .CleanLineWait = Ticks{2},
    .SelectPortWait = Ticks{36},
    .ClosePortWait = Ticks{5},
};

// One exchange on the link's clock.
struct ExchangeTiming {
  std::chrono::microseconds sent;       // the command was written
  std::chrono::microseconds firstByte;  // the answer's first byte was taken
  std::chrono::microseconds lastByte;   // its last byte was taken
  // The first byte was not there yet when the answer was first looked for: it was taken as it
  // arrived. Otherwise it was waiting already, and arrived at some time before it was taken.
  bool awaited = false;
  // The answer carries bytes of the radio's memory, which a later command may be made from.
  bool carriesData = false;
  // A byte after the first was not there yet when it was looked for: the answer was still
  // coming in while it was taken. (Taking bytes that were all waiting takes time too, which
  // says nothing about the line.)
  bool restAwaited = false;
};

struct PaceRules {
  bool fast = false;
  // From each command to the first look at its answer (0 in fast mode).
  std::chrono::milliseconds pause{0};
  // After an answer, the quiet time the line needs for a byte behind it to show.
  std::chrono::milliseconds guard{0};
  // From the end of the pause, the longest an answer may take.
  std::chrono::milliseconds replyTimeout{0};
  // Fast mode: the first answer is watched as long as any answer may take.
  bool watchFirstAnswer = true;
};

// The guard at a line speed: at least the fast mode's gap, and long enough for
// GuardCharacters characters (a start bit, 8 data bits and 2 stop bits each).
constexpr std::chrono::milliseconds GuardAt(CatSpeed speed,
                                            const LineTimings& timings = CatTimings) {
  const long long characterUs = 11LL * 1000000 / BaudRate(speed);
  const std::chrono::milliseconds characters((timings.GuardCharacters * characterUs + 999) / 1000);
  return std::max(timings.FastGuardGap, characters);
}
// The rules of a mode at a line speed.
constexpr PaceRules RulesFor(bool fast, CatSpeed speed, bool watchFirstAnswer,
                             const LineTimings& timings = CatTimings) {
  return {fast, fast ? std::chrono::milliseconds(0) : timings.PauseAfterCommand,
          GuardAt(speed, timings), timings.ReplyTimeout, watchFirstAnswer};
}

class LinePace {
 public:
  explicit LinePace(PaceRules rules) : rules_(rules) {}
  // New rules for the answers to come; what the last answers showed stays.
  void SetRules(PaceRules rules) { rules_ = rules; }
  const PaceRules& Rules() const { return rules_; }

  // From a command to the first look at its answer.
  std::chrono::milliseconds Pause() const { return rules_.pause; }
  // An answer to a command sent then must be whole by this time.
  std::chrono::microseconds AnswerDeadline(std::chrono::microseconds sent) const {
    return sent + rules_.pause + rules_.replyTimeout;
  }

  // A command went out then (whether or not its answer comes).
  void Sent(std::chrono::microseconds at);
  // The answer to the last command sent came whole.
  void Answered(const ExchangeTiming& timing);
  // The line was found quiet up to QuietUntil, or was cleaned: nothing more is watched.
  void Quiet() { watching_ = false; }

  // Whether the last answer still needs the line watched.
  bool Watching() const { return watching_; }
  // While Watching: a byte before this time means the last answer was not the radio's whole
  // answer to its command.
  std::chrono::microseconds QuietUntil() const { return quietUntil_; }
  // While Watching: the next command may go then, before QuietUntil when the radio cannot
  // answer it before the watch ends (a byte within the watch is then no part of its answer).
  // A command that changes the radio's memory never goes before the watch of an answer it may
  // be made from has ended.
  std::chrono::microseconds NextCommandAt(bool changesMemory) const {
    return changesMemory && dataAnswer_ ? quietUntil_ : nextCommandAt_;
  }

  // Normal mode: until when the line is watched to confirm the answers so far. A run of
  // answers each one command late (stray bytes taken for an answer, and a radio slowed past
  // the pause at once) agrees with itself; then the radio's answer to the last command would
  // still be due, as late after the last answer as the last command after the one before
  // (at most the longest an answer may take), and the guard after it. Nothing to confirm in
  // fast mode, whose cross-checks catch such a run, nor before any command went out.
  std::optional<std::chrono::microseconds> ConfirmUntil() const;

 private:
  struct Seen {
    std::chrono::microseconds latency;   // command to first byte, at most
    std::chrono::microseconds earliest;  // command to first byte, at least
    std::chrono::microseconds gap;       // first to last byte
  };
  // The last answers: what they show ages out as new ones come.
  static constexpr std::size_t Remembered = 16;
  // A radio whose last answers all took at least this many guards is slow enough for the next
  // command to go while the watch still runs.
  static constexpr int SlowRadioGuards = 4;

  PaceRules rules_;
  std::array<Seen, Remembered> seen_{};
  std::size_t answers_ = 0;
  bool watching_ = false;
  bool dataAnswer_ = false;  // the last answer carried memory bytes
  std::chrono::microseconds quietUntil_{0};
  std::chrono::microseconds nextCommandAt_{0};
  // The last two commands went out, the last answer was whole.
  std::optional<std::chrono::microseconds> previousSentAt_;
  std::optional<std::chrono::microseconds> lastSentAt_;
  std::chrono::microseconds lastAnswerAt_{0};
};

}  // namespace kanalkit

// The link's one pacing rule: told when each exchange's command went out and its answer came
// in, it says until when the line must stay quiet after that answer and when the next command
// may go. Pure: it reads no clock and touches no device.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>

namespace kanalkit {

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

class LinePace {
 public:
  explicit LinePace(PaceRules rules) : rules_(rules) {}
  // New rules for the answers to come; what the last answers showed stays.
  void SetRules(PaceRules rules) { rules_ = rules; }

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
};

}  // namespace kanalkit

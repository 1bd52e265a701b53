#include "link/line_pace.h"

#include <algorithm>

namespace kanalkit {

using std::chrono::microseconds;

void LinePace::Sent(microseconds at) {
  previousSentAt_ = lastSentAt_;
  lastSentAt_ = at;
}

std::optional<microseconds> LinePace::ConfirmUntil() const {
  if (rules_.fast || !lastSentAt_) return std::nullopt;
  const microseconds longest = rules_.pause + rules_.replyTimeout;
  const microseconds spacing =
      previousSentAt_ ? std::min(*lastSentAt_ - *previousSentAt_, longest) : longest;
  return lastAnswerAt_ + spacing + rules_.guard;
}

void LinePace::Answered(const ExchangeTiming& timing) {
  lastAnswerAt_ = timing.lastByte;
  const microseconds taken = timing.firstByte - timing.sent;
  // An answer that was waiting at the first look came within the pause, however late a sleep
  // made that look: the late end of a sleep is no slowness of the radio.
  const microseconds latency = timing.awaited ? taken : std::min<microseconds>(taken, rules_.pause);
  const microseconds earliest = timing.awaited ? taken : microseconds(0);
  seen_[answers_++ % Remembered] = {latency, earliest, timing.lastByte - timing.firstByte};

  microseconds slowest{0};
  microseconds widest{0};
  microseconds fastest = microseconds::max();
  for (std::size_t i = 0; i < std::min(answers_, Remembered); ++i) {
    slowest = std::max(slowest, seen_[i].latency);
    fastest = std::min(fastest, seen_[i].earliest);
    widest = std::max(widest, seen_[i].gap);
  }
  // Bytes of one answer further apart than the guard were sent apart by the radio, not
  // delivered apart by the driver. Then a stray byte ahead of an answer would push the answer's
  // last byte that much later: the line stays quiet that long after each answer.
  const bool split = widest > rules_.guard;
  // Stray bytes ahead of a radio slower than the pause can look like its whole answer, and
  // the radio's own comes later: the line is watched until that is due, as late as the
  // slowest of the last answers. Nothing yet tells how slow the radio is at the first answer
  // of a fast session, which no pause went before (unless the caller checks the answers
  // against each other and has no need for this watch).
  const bool firstOfFast = rules_.fast && rules_.watchFirstAnswer && answers_ == 1;
  const microseconds expected = firstOfFast ? rules_.pause + rules_.replyTimeout : slowest;
  dataAnswer_ = timing.carriesData;
  watching_ =
      rules_.fast || split || timing.awaited || timing.restAwaited || expected > rules_.pause;
  if (!watching_) return;
  quietUntil_ =
      std::max(timing.lastByte + (split ? widest : microseconds(0)), timing.sent + expected) +
      rules_.guard;
  // None of the last answers came sooner than fastest after its command: a command sent that
  // long, less the guard, before the watch ends cannot have its answer's first byte in it. Only
  // for a radio that takes a while on every command: a quick one measured slow for a spell (a
  // busy computer) would soon answer inside the watch, and the answer before would be retried.
  const bool slowRadio = fastest >= SlowRadioGuards * rules_.guard;
  const microseconds overlap = slowRadio ? fastest - rules_.guard : microseconds(0);
  nextCommandAt_ = std::max(timing.lastByte, quietUntil_ - overlap);
}

}  // namespace kanalkit

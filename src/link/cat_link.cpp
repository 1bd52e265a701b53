#include "link/cat_link.h"

#include <algorithm>

namespace kanalkit {

CatLink::CatLink(SerialDevice& serial, Clock& clock, const Termination* termination)
    : serial_(serial), clock_(clock), termination_(termination) {}

bool CatLink::Interrupted() const {
  return termination_ != nullptr && termination_->Pending() != 0;
}

LinkStatus CatLink::Wait(milliseconds time) {
  if (Interrupted()) return LinkStatus::Interrupted;
  if (termination_ == nullptr) {
    clock_.Sleep(time);
    return LinkStatus::Ok;
  }
  // In slices, so that a signal ends a long wait soon.
  constexpr milliseconds Slice{55};
  while (time.count() > 0) {
    const milliseconds step = std::min(time, Slice);
    clock_.Sleep(step);
    time -= step;
    if (Interrupted()) return LinkStatus::Interrupted;
  }
  return LinkStatus::Ok;
}

std::string CatLink::PortLabel() const { return port_.Label(); }

LinkStatus CatLink::SelectPort(const PortSettings& settings) {
  // The port name is shown nowhere, but the driver is given time to let go of an old handle.
  port_ = settings.port;
  speed_ = settings.speed;
  return Wait(SelectPortWait);
}

OpenResult CatLink::Open(const PortSettings& settings) {
  if (SelectPort(settings) != LinkStatus::Ok) return {OpenStatus::Interrupted, {}};
  return OpenPort();
}

OpenResult CatLink::OpenPort() {
  if (Close() != LinkStatus::Ok) return {OpenStatus::Interrupted, {}};
  if (!serial_.Open(port_, LineSettings{speed_})) {
    // A device that refuses the settings would talk at the wrong speed; it is closed again.
    const SerialOpenFailure failure = serial_.LastOpenFailure();
    return {failure.problem == OpenProblem::SettingsRefused ? OpenStatus::SettingsRefused
                                                            : OpenStatus::OpenFailed,
            failure};
  }
  portOpen_ = true;
  widestGap_ = milliseconds(0);
  answers_ = 0;
  guardPending_ = false;
  answered_ = false;
  return {};
}

LinkStatus CatLink::Close() {
  const LinkStatus first = Wait(ClosePortWait);
  // Only a port this link opened is closed; another program's port is none of ours. A signal
  // does not keep an open port from being closed.
  if (portOpen_) serial_.Close();
  portOpen_ = false;
  if (first != LinkStatus::Ok) return first;
  return Wait(ClosePortWait);
}

ReadResult CatLink::ReadEeprom(std::uint16_t address) {
  ReadResult result;
  std::array<std::uint8_t, MaxAnswerLength> answer{};
  result.status = Exchange(BuildFrame(kanalkit::ReadEeprom, address),
                           kanalkit::ReadEeprom.answerLength, answer);
  result.bytes = {answer[0], answer[1]};
  return result;
}

LinkStatus CatLink::WriteEeprom(std::uint16_t address, std::uint8_t d1, std::uint8_t d2) {
  std::array<std::uint8_t, MaxAnswerLength> answer{};
  return Exchange(BuildFrame(kanalkit::WriteEeprom, address, d1, d2),
                  kanalkit::WriteEeprom.answerLength, answer);
}

milliseconds CatLink::Guard() const {
  // A character is a start bit, 8 data bits and 2 stop bits.
  const long long characterUs = 11LL * 1000000 / BaudRate(speed_);
  const milliseconds characters((GuardCharacters * characterUs + 999) / 1000);
  return std::max(FastGuardGap, characters);
}

void CatLink::WaitGuard() {
  if (!guardPending_) return;
  guardPending_ = false;
  const milliseconds early = nextCommandAt_ - clock_.Now();
  if (early.count() > 0) clock_.Sleep(early);
}

bool CatLink::Drain() {
  bool any = false;
  unsigned char byte = 0;
  while (serial_.ReadByte(byte) == 1) any = true;
  return any;
}

bool CatLink::Settle() {
  WaitGuard();
  return !Drain();
}

LinkStatus CatLink::CleanLine(milliseconds quiet) {
  Drain();
  if (Wait(quiet) != LinkStatus::Ok) return LinkStatus::Interrupted;
  Drain();
  answered_ = false;
  guardPending_ = false;
  return LinkStatus::Ok;
}

milliseconds CatLink::SlowestRecentAnswer() const {
  milliseconds slowest{0};
  const std::size_t seen = std::min(answers_, answerLatencies_.size());
  for (std::size_t i = 0; i < seen; ++i) slowest = std::max(slowest, answerLatencies_[i]);
  return slowest;
}

LinkStatus CatLink::Exchange(const CommandFrame& frame, int answerLength,
                             std::array<std::uint8_t, MaxAnswerLength>& answer) {
  if (Interrupted()) return LinkStatus::Interrupted;
  if (!portOpen_) return LinkStatus::NotOpen;
  WaitGuard();
  // A byte now came after the last whole answer and before this command: that answer is
  // suspect. What a freshly opened or cleaned line holds belongs to no answer.
  if (Drain() && answered_) return LinkStatus::StrayBefore;

  const milliseconds sentAt = clock_.Now();
  serial_.Write(std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()));
  answered_ = true;
  // The pause runs from the write, so whatever the caller did since costs nothing extra.
  const milliseconds pause = fast_ ? milliseconds(0) : milliseconds(PauseAfterCommand);
  if (!fast_) {
    const milliseconds left = pause - (clock_.Now() - sentAt);
    if (left.count() > 0 && Wait(left) != LinkStatus::Ok) return LinkStatus::Interrupted;
  }

  const milliseconds deadline = sentAt + pause + ReplyTimeout;
  int got = 0;
  milliseconds firstAt{0};
  milliseconds lastAt{0};
  bool waited = false;  // some byte of the answer was not yet there when it was looked for
  while (got < answerLength) {
    unsigned char byte = 0;
    const int result = serial_.ReadByte(byte);
    // The clock is read after every attempt: a byte taken after the deadline is a time-out.
    const milliseconds now = clock_.Now();
    const milliseconds late = now - deadline;
    if (late.count() > 0) return LinkStatus::NoAnswer;
    if (result == 1) {
      if (got > 0) widestGap_ = std::max(widestGap_, now - lastAt);
      if (got == 0) firstAt = now;
      lastAt = now;
      answer[static_cast<std::size_t>(got++)] = byte;
      continue;
    }
    if (Interrupted()) return LinkStatus::Interrupted;
    waited = true;
    // Sleep on the port rather than spin; one millisecond past the deadline ends the wait.
    serial_.WaitForInput(static_cast<std::int32_t>(std::min<std::int64_t>(1 - late.count(), 100)));
  }
  ++exchanges_;
  // Once answers came in parts, the line must stay quiet after each at least as long as their
  // bytes were ever apart: a byte of the answer after a stray one would show then. Fast mode
  // waits the guard after every answer; normal mode's pause covers answers that came within it.
  // Gaps within the guard are the port driver's delivery, not the radio's: the guard covers
  // them, and waiting for them would slow every exchange.
  const bool split = widestGap_ > Guard();
  // An answer that came in while it was awaited (a radio slower than the pause) may have a
  // byte still on its way: the guard after it lets that show.
  if (fast_ || split || waited) {
    nextCommandAt_ = lastAt + (split ? widestGap_ : milliseconds(0)) + Guard();
    guardPending_ = true;
  }
  // Stray bytes that come before the radio's own answer can look like a whole answer (one
  // byte for a write, two for a read), and the radio's answer comes later. So the line is
  // watched until the radio's own answer is due: as late as the slowest of the last answers (a
  // stray byte, taken early, only shortens its own entry). Until one answer is known, nothing
  // tells how slow the radio is: the first answer is watched as long as any answer may take.
  // Normal mode looked at the line at the end of the pause: only a radio slower than that
  // needs the wait.
  const milliseconds latency = firstAt - sentAt;
  const milliseconds expected =
      answers_ == 0 && fast_ ? pause + ReplyTimeout : std::max(latency, SlowestRecentAnswer());
  answerLatencies_[answers_++ % answerLatencies_.size()] = latency;
  if (fast_ || expected > pause) {
    const milliseconds due = sentAt + expected + Guard();
    nextCommandAt_ = guardPending_ ? std::max(nextCommandAt_, due) : due;
    guardPending_ = true;
  }
  // Normal mode reads the answer after the pause, so this looks at all of the pause; what
  // comes later is found before the next command.
  unsigned char extra = 0;
  if (serial_.ReadByte(extra) == 1) return LinkStatus::ExtraBytes;
  return LinkStatus::Ok;
}

}  // namespace kanalkit

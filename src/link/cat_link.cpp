#include "link/cat_link.h"

#include <algorithm>

namespace kanalkit {

CatLink::CatLink(SerialDevice& serial, Clock& clock, const Termination* termination)
    : serial_(serial), clock_(clock), termination_(termination) {}

bool CatLink::Interrupted() const {
  return termination_ != nullptr && termination_->Pending() != 0;
}

LinkStatus CatLink::Wait(microseconds time) {
  if (Interrupted()) return LinkStatus::Interrupted;
  // The clock's sleep ends early on a termination signal.
  if (time.count() > 0) clock_.Sleep(time);
  return Interrupted() ? LinkStatus::Interrupted : LinkStatus::Ok;
}

void CatLink::SetFast(bool fast) {
  fast_ = fast;
  pace_.SetRules(Rules());
}

void CatLink::SetFirstAnswerWatched(bool watched) {
  firstAnswerWatched_ = watched;
  pace_.SetRules(Rules());
}

PaceRules CatLink::Rules() const { return RulesFor(fast_, speed_, firstAnswerWatched_); }

std::string CatLink::PortLabel() const { return port_.Label(); }

LinkStatus CatLink::SelectPort(const PortSettings& settings) {
  // The port name is shown nowhere, but the driver is given time to let go of an old handle.
  port_ = settings.port;
  speed_ = settings.speed;
  return Wait(CatTimings.SelectPortWait);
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
  pace_ = LinePace(Rules());
  answered_ = false;
  return {};
}

LinkStatus CatLink::Close() {
  const LinkStatus first = Wait(CatTimings.ClosePortWait);
  // Only a port this link opened is closed; another program's port is none of ours. A signal
  // does not keep an open port from being closed.
  if (portOpen_) serial_.Close();
  portOpen_ = false;
  if (first != LinkStatus::Ok) return first;
  return Wait(CatTimings.ClosePortWait);
}

ReadResult CatLink::ReadEeprom(std::uint16_t address) {
  ReadResult result;
  std::array<std::uint8_t, MaxAnswerLength> answer{};
  result.status = Exchange(BuildFrame(kanalkit::ReadEeprom, address), kanalkit::ReadEeprom, answer);
  result.bytes = {answer[0], answer[1]};
  return result;
}

LinkStatus CatLink::WriteEeprom(std::uint16_t address, std::uint8_t d1, std::uint8_t d2) {
  std::array<std::uint8_t, MaxAnswerLength> answer{};
  return Exchange(BuildFrame(kanalkit::WriteEeprom, address, d1, d2), kanalkit::WriteEeprom,
                  answer);
}

milliseconds CatLink::Guard() const { return Rules().guard; }

bool CatLink::Watch(microseconds until) {
  for (;;) {
    unsigned char byte = 0;
    if (serial_.ReadByte(byte) == 1) return true;
    const microseconds left = until - clock_.Now();
    if (left.count() <= 0 || Interrupted()) return false;
    WaitForInput(left);
  }
}

void CatLink::WaitForInput(microseconds most) {
  // The port waits in whole milliseconds: rounded up, so that a watch is never cut short.
  const milliseconds wait = std::chrono::ceil<milliseconds>(most);
  serial_.WaitForInput(static_cast<std::int32_t>(std::clamp<std::int64_t>(wait.count(), 1, 100)));
}

bool CatLink::Drain() {
  bool any = false;
  unsigned char byte = 0;
  while (serial_.ReadByte(byte) == 1) any = true;
  return any;
}

bool CatLink::Settle() {
  if (pace_.Watching()) {
    const microseconds left = pace_.QuietUntil() - clock_.Now();
    if (left.count() > 0) clock_.Sleep(left);
    pace_.Quiet();
  }
  return !Drain();
}

bool CatLink::ConfirmAnswers() {
  if (!portOpen_) return true;
  const std::optional<microseconds> until = pace_.ConfirmUntil();
  if (!until) return true;
  if (Watch(*until)) return false;
  pace_.Quiet();
  return true;
}

LinkStatus CatLink::CleanLine(milliseconds quiet) {
  Drain();
  if (Wait(quiet) != LinkStatus::Ok) return LinkStatus::Interrupted;
  Drain();
  answered_ = false;
  pace_.Quiet();
  return LinkStatus::Ok;
}

LinkStatus CatLink::CleanLineOfOwedAnswers() {
  const PaceRules rules = Rules();
  return CleanLine(rules.replyTimeout + rules.guard);
}

LinkStatus CatLink::Exchange(const CommandFrame& frame, CatCommand command,
                             std::array<std::uint8_t, MaxAnswerLength>& answer) {
  if (Interrupted()) return LinkStatus::Interrupted;
  if (!portOpen_) return LinkStatus::NotOpen;
  const bool watching = pace_.Watching();
  if (watching) {
    const microseconds early = pace_.NextCommandAt(command.changesMemory) - clock_.Now();
    if (early.count() > 0 && Wait(early) != LinkStatus::Ok) return LinkStatus::Interrupted;
  }
  // A byte now came after the last whole answer and before this command: that answer is
  // suspect. What a freshly opened or cleaned line holds belongs to no answer.
  if (Drain() && answered_) return LinkStatus::StrayBefore;

  const microseconds sentAt = clock_.Now();
  serial_.Write(std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()));
  answered_ = true;
  pace_.Sent(sentAt);
  // What is left of the last answer's watch: the radio cannot have answered this command yet.
  if (watching && clock_.Now() < pace_.QuietUntil() && Watch(pace_.QuietUntil())) {
    return LinkStatus::StrayBefore;
  }
  pace_.Quiet();
  // The pause runs from the write, so whatever the caller did since costs nothing extra.
  const microseconds left = pace_.Pause() - (clock_.Now() - sentAt);
  if (left.count() > 0 && Wait(left) != LinkStatus::Ok) return LinkStatus::Interrupted;
  if (Interrupted()) return LinkStatus::Interrupted;

  const microseconds deadline = pace_.AnswerDeadline(sentAt);
  int got = 0;
  ExchangeTiming timing{sentAt, {}, {}, false, !command.changesMemory};
  while (got < command.answerLength) {
    unsigned char byte = 0;
    const int result = serial_.ReadByte(byte);
    // The clock is read after every attempt: a byte taken after the deadline is a time-out.
    const microseconds now = clock_.Now();
    const microseconds late = now - deadline;
    if (late.count() > 0) return LinkStatus::NoAnswer;
    if (result == 1) {
      if (got == 0) timing.firstByte = now;
      timing.lastByte = now;
      answer[static_cast<std::size_t>(got++)] = byte;
      continue;
    }
    if (Interrupted()) return LinkStatus::Interrupted;
    if (got == 0) timing.awaited = true;
    if (got > 0) timing.restAwaited = true;
    // Sleep on the port rather than spin; just past the deadline ends the wait.
    WaitForInput(microseconds(1) - late);
  }
  ++exchanges_;
  pace_.Answered(timing);
  // Normal mode reads the answer after the pause, so this looks at all of the pause; what
  // comes later is found while the line is watched or before the next command.
  unsigned char extra = 0;
  if (serial_.ReadByte(extra) == 1) return LinkStatus::ExtraBytes;
  return LinkStatus::Ok;
}

}  // namespace kanalkit

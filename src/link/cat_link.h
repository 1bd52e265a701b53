// The CAT link to the radio: one object that owns the serial device, the clock and the count of
// exchanges. It opens and closes the port with its waits, and runs one exchange per call: a
// command out, its whole answer back within the deadline. When to send, how long to wait and
// how long to watch the line, its LinePace says; the link does the input and output. Failures
// come back as values.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "link/cat_command.h"
#include "link/line_pace.h"
#include "platform/platform.h"

namespace kanalkit {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// The port and its line speed; 8 data bits, no parity, 2 stop bits go with every CAT speed.
struct PortSettings {
  ComPort port;
  CatSpeed speed = CatSpeed::Baud4800;
};

enum class LinkStatus {
  Ok,
  NoAnswer,     // the answer was not whole within the deadline
  Interrupted,  // a termination signal arrived
  // A byte beyond the whole answer came within this exchange: the answer may be shifted.
  ExtraBytes,
  // Bytes came while the line was watched after the last answer: the exchange before this one
  // failed. Found before this command went out, nothing was sent; found after (the command
  // went out while the watch still ran), its answer is no part of anything.
  StrayBefore,
  NotOpen,  // an exchange on a closed link: nothing was sent
};

enum class OpenStatus { Ok, OpenFailed, SettingsRefused, Interrupted };
struct OpenResult {
  OpenStatus status = OpenStatus::Ok;
  SerialOpenFailure failure;  // OpenFailed: the device tried and why
};

struct ReadResult {
  LinkStatus status = LinkStatus::Ok;
  // The byte at the address and the byte after it.
  std::array<std::uint8_t, 2> bytes{};
};

class CatLink {
 public:
  CatLink(SerialDevice& serial, Clock& clock, const Termination* termination);

  // Fast mode: the next command goes out as soon as the answer is whole, after the guard.
  void SetFast(bool fast);
  // Fast mode: the first answer after the port opened is watched for as long as any answer
  // may take, since nothing yet tells how slow the radio is (on unless switched off). A caller
  // whose checks catch an answer taken from stray bytes switches it off.
  void SetFirstAnswerWatched(bool watched);
  bool FirstAnswerWatched() const { return firstAnswerWatched_; }
  bool Fast() const { return fast_; }

  // Names the port and waits for the driver to let go of an old handle.
  LinkStatus SelectPort(const PortSettings& settings);
  // Closes what is open, then opens and configures the selected port.
  OpenResult OpenPort();
  // SelectPort, then OpenPort.
  OpenResult Open(const PortSettings& settings);
  // Closes the port if this link opened it; waits either way.
  LinkStatus Close();
  bool IsOpen() const { return portOpen_; }

  ReadResult ReadEeprom(std::uint16_t address);
  LinkStatus WriteEeprom(std::uint16_t address, std::uint8_t d1, std::uint8_t d2);

  // Before something derived from the last answer is kept: waits until the line has been
  // watched long enough after it and tells whether it stayed quiet since that answer was whole.
  bool Settle();
  // Normal mode, before what the answers so far gave is kept for good: their overlapping bytes
  // cannot tell a run of answers each one command late from the radio's own. The line is
  // watched as long as LinePace::ConfirmUntil says; true when it stayed quiet (fast mode:
  // always, its cross-checks catch such a run).
  bool ConfirmAnswers();
  // After a failed exchange: drops what is on the line, waits quiet (CatTimings.CleanLineWait)
  // and drops again, so that the exchange can be sent once more.
  LinkStatus CleanLine(milliseconds quiet = CatTimings.CleanLineWait);
  // The same after a run found suspect, with the line quiet as long as an answer may take
  // after the pause, and the guard: a radio slower than the line was watched may still owe
  // answers to the run's commands.
  LinkStatus CleanLineOfOwedAnswers();
  // Fast mode: the quiet time after a whole answer before the next command goes out.
  milliseconds Guard() const;

  // "COM3": how messages name the port.
  std::string PortLabel() const;
  long ExchangeCount() const { return exchanges_; }
  Clock& clock() { return clock_; }
  bool Interrupted() const;

 private:
  LinkStatus Exchange(const CommandFrame& frame, CatCommand command,
                      std::array<std::uint8_t, MaxAnswerLength>& answer);
  PaceRules Rules() const;
  // Until the line has been watched long enough after the last answer: true when a byte came.
  bool Watch(microseconds until);
  // Sleeps on the port until input is waiting, at most this long.
  void WaitForInput(microseconds most);
  // Takes every byte waiting; true when there was one.
  bool Drain();
  // A plain wait that ends early only for a termination signal.
  LinkStatus Wait(microseconds time);

  SerialDevice& serial_;
  Clock& clock_;
  const Termination* termination_;
  ComPort port_;
  CatSpeed speed_ = CatSpeed::Baud4800;
  bool portOpen_ = false;  // opened and configured by this link
  bool fast_ = false;
  bool firstAnswerWatched_ = true;
  bool answered_ = false;  // an exchange since the port opened or the line was cleaned
  LinePace pace_{PaceRules{}};
  long exchanges_ = 0;
};

}  // namespace kanalkit

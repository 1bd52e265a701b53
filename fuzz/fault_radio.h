// A radio for runs with faults on the line: it answers from its memory on virtual time as the
// radio does (a read gets the byte at its address and the one after, a write stores its two
// data bytes and gets one byte back) and adds bytes that belong to no answer: stray bytes at
// chosen moments after chosen frames, a burst of noise bytes, and a late third byte after read
// answers, and a bit error in one answer; its answer time may change from a chosen frame on. What
// such a byte does to the program is for the caller to judge; this radio only carries out the
// frames.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_platform.h"

namespace kanalkit::fuzz {

struct LineFaults {
  struct Stray {
    long afterFrame = 0;  // frames counted from 1; 0: no stray byte
    int atMs = 0;         // from the moment that frame was written
  };
  int latencyMs = 5;  // from a frame to its answer
  std::array<Stray, 2> strays{};
  long lateTailFrom = 0;  // read answers from this frame on get a third byte; 0: none
  int lateTailMs = 0;     // that long after the answer
  long slowerFrom = 0;    // frames from this one on are answered after slowerMs; 0: never
  int slowerMs = 0;
  // A burst of noise bytes, back to back, atMs after frame afterFrame was written; 0: none.
  struct Noise {
    long afterFrame = 0;
    int atMs = 0;
    std::vector<std::uint8_t> bytes;
  } noise;
  // A bit error on the line: the answer to this frame arrives with byte i XORed with mask[i];
  // the frame is carried out as sent. 0: none.
  struct BitError {
    long frame = 0;
    std::array<std::uint8_t, 2> mask{};
  } bitError;
};

// The bit error an input byte chooses: bits 3-4 which answer bytes (0 none, 1 the first, 2 the
// second, 3 both), bits 0-2 which bit of them; its frame from two more bytes, spread over frames.
LineFaults::BitError ChooseBitError(std::uint8_t which, std::uint8_t low, std::uint8_t high,
                                    long frames);
std::string DescribeBitError(const LineFaults::BitError& error);

// The byte a stray carries: noise, no answer of the radio.
inline constexpr std::uint8_t StrayByte = 0xEE;

class FaultyRadio : public SerialDevice {
 public:
  FaultyRadio(fakes::FakeClock& clock, const LineFaults& faults) : clock_(clock), faults_(faults) {}

  bool Open(ComPort, const LineSettings&) override;
  void Close() override { isOpen = false; }
  void Write(std::string_view bytes) override;
  int ReadByte(unsigned char& byte) override;
  void WaitForInput(std::int32_t ms) override;

  std::array<std::uint8_t, 65536> memory{};
  long frames = 0;
  bool isOpen = false;

 private:
  void Answer(const std::array<std::uint8_t, 5>& frame);
  // Bytes go out in the order of their times; a stray byte may come between two answers.
  void Queue(std::int64_t at, std::uint8_t byte);

  fakes::FakeClock& clock_;
  LineFaults faults_;
  std::string partial_;
  std::vector<std::pair<std::int64_t, std::uint8_t>> queue_;  // sorted by time from head_ on
  std::size_t head_ = 0;
  std::int64_t lastAnswerAt_ = 0;  // answers among themselves keep their order
};

}  // namespace kanalkit::fuzz

// The radio of `kanalkit --demo`: a simulated FT-857D inside the process, behind the serial
// interface, for trying the program without a radio (and on systems without pseudo-terminals).
// It keeps the radio model's memory and answer rules (src/radio, shared with the simulator)
// and answers at the pace of a real line: each byte of a command and of its answer takes one
// character time at the chosen speed.
// Its memory is the file radio.img in the working folder, as with the simulator's demo: made
// from the demo channels when missing, read at Open, written back at Close after a write.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "radio/radio_memory.h"

namespace kanalkit {

inline constexpr const char* DemoImageName = "radio.img";

class DemoRadio final : public SerialDevice {
 public:
  explicit DemoRadio(Clock& clock, std::string imagePath = DemoImageName);
  ~DemoRadio() override { Close(); }
  DemoRadio(const DemoRadio&) = delete;
  DemoRadio& operator=(const DemoRadio&) = delete;

  // Any port opens the demo radio at the speed given; it fails only when its memory file
  // cannot be read or made (a file of another size is refused, never overwritten).
  bool Open(ComPort port, const LineSettings& settings) override;
  SerialOpenFailure LastOpenFailure() const override { return lastFailure_; }
  void Close() override;
  void Write(std::string_view bytes) override;
  int ReadByte(unsigned char& byte) override;
  void WaitForInput(int32_t ms) override;

  // Whether the memory written at the last Close reached the file.
  bool Saved() const { return saved_; }

 private:
  struct PendingByte {
    std::int64_t dueUs;
    unsigned char byte;
  };
  // The clock's time in microseconds, for the character times of the line.
  std::int64_t NowUs();
  bool LoadMemory();

  Clock& clock_;
  std::string imagePath_;
  std::unique_ptr<sim::MemoryImage> image_;
  sim::FrameAssembler assembler_;
  std::deque<PendingByte> pending_;
  SerialOpenFailure lastFailure_;
  bool open_ = false;
  bool written_ = false;  // a write since Open, so the memory goes back to its file
  bool saved_ = true;
  std::int64_t characterUs_ = 0;   // one character at the line's speed and framing
  std::int64_t lineFreeUs_ = 0;    // when the last byte sent to the radio is through the line
  std::int64_t answerFreeUs_ = 0;  // when the last answer byte is through the line
};

}  // namespace kanalkit

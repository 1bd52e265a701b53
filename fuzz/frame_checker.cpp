#include "frame_checker.h"

#include <array>
#include <string>

#include "fuzz_support.h"

namespace kanalkit::fuzz {

namespace {

constexpr int FirstMapRead = 1294;      // obtains map byte 0 (channels 1 to 8)
constexpr int LastMapRead = 1320;       // obtains map byte 26 (channels 209 and 210)
constexpr int FirstRecordWrite = 1349;  // record bytes 0 and 1 of channel 1
constexpr int Channels = 210;
constexpr std::array<int, 11> Pairs = {0, 2, 4, 12, 14, 16, 18, 20, 22, 24, 26};
constexpr int ReadOpcode = 0xBB;
constexpr int WriteOpcode = 0xBC;

int RecordWriteAddress(int channel, int pair) {
  return FirstRecordWrite + 28 * (channel - 1) + pair;
}
int MapReadOf(int channel) { return FirstMapRead + (channel - 1) / 8; }
int MapBitOf(int channel) { return 1 << ((channel - 1) % 8); }

// The map bits of one map byte that belong to a channel (the last byte has only two).
int ChannelBitsOf(int mapRead) {
  int bits = 0;
  for (int b = 0; b < 8; ++b) {
    if (8 * (mapRead - FirstMapRead) + b + 1 <= Channels) bits |= 1 << b;
  }
  return bits;
}

std::string Describe(int address, int d1, int d2, int opcode) {
  return "address " + std::to_string(address) + ", data " + std::to_string(d1) + " " +
         std::to_string(d2) + ", opcode " + std::to_string(opcode);
}

}  // namespace

bool MayWrite(int address) {
  if (address >= FirstMapRead + 1 && address <= LastMapRead + 1) return true;
  const int offset = address - FirstRecordWrite;
  if (offset < 0 || offset >= 28 * Channels) return false;
  const int k = offset % 28;
  for (int pair : Pairs) {
    if (k == pair) return true;
  }
  return false;
}

void FrameCheckingRadio::StartRun() {
  step_ = Step::RowStart;
  rowsCleared = rowsWritten = 0;
}

void FrameCheckingRadio::FinishRun() const {
  Require(step_ == Step::RowStart || step_ == Step::AfterClear, "the upload left a row half sent");
}

void FrameCheckingRadio::Write(std::string_view bytes) {
  Require(isOpen, "a frame was sent while the port was closed");
  Require(bytes.size() == 5, "a write that is not one whole frame");
  const auto byte = [&](int i) { return static_cast<int>(static_cast<unsigned char>(bytes[i])); };
  Check(byte(0) * 256 + byte(1), byte(2), byte(3), byte(4));
  FakeRadio::Write(bytes);
}

void FrameCheckingRadio::StartRow(int address, int opcode) {
  Require(opcode == ReadOpcode && address >= FirstMapRead && address <= LastMapRead,
          "a row does not start with a map read", std::to_string(address));
  mapAddress_ = address;
  x1_ = memory[address + 1];  // what this read obtains
  step_ = Step::SecondMapRead;
}

void FrameCheckingRadio::Check(int address, int d1, int d2, int opcode) {
  const std::string frame = Describe(address, d1, d2, opcode);
  Require(opcode == ReadOpcode || opcode == WriteOpcode, "an opcode that is neither read nor write",
          frame);
  if (opcode == ReadOpcode) Require(d1 == 0 && d2 == 0, "a read with data bytes", frame);
  if (opcode == WriteOpcode) Require(MayWrite(address), "a write outside channel memory", frame);

  switch (step_) {
    case Step::RowStart:
      StartRow(address, opcode);
      return;
    case Step::SecondMapRead:
      Require(opcode == ReadOpcode && address == mapAddress_ + 1, "the second map read is missing",
              frame);
      x2_ = memory[address + 1];
      step_ = Step::ClearingWrite;
      return;
    case Step::ClearingWrite: {
      Require(opcode == WriteOpcode && address == mapAddress_ + 1,
              "the clearing map write is missing", frame);
      Require(d2 == x2_, "the clearing write changes the next map byte", frame);
      const int changed = d1 ^ x1_;
      Require((changed & (changed - 1)) == 0 && (d1 & changed) == 0,
              "the clearing write changes more than one bit, or sets one", frame);
      candidateBits_ = (changed != 0 ? changed : ~x1_ & 0xFF) & ChannelBitsOf(mapAddress_);
      Require(candidateBits_ != 0, "the clearing write is for no channel", frame);
      ++rowsCleared;
      step_ = Step::AfterClear;
      return;
    }
    case Step::AfterClear:
      if (opcode == ReadOpcode) {
        StartRow(address, opcode);
        return;
      }
      Require(address >= FirstRecordWrite && (address - FirstRecordWrite) % 28 == 0,
              "the first record write is not for bytes 0 and 1", frame);
      channel_ = (address - FirstRecordWrite) / 28 + 1;
      Require(MapReadOf(channel_) == mapAddress_ && (MapBitOf(channel_) & candidateBits_) != 0,
              "the record written is not the channel whose bit was cleared", frame);
      pair_ = 1;
      step_ = Step::RecordPairs;
      return;
    case Step::RecordPairs:
      Require(opcode == WriteOpcode && address == RecordWriteAddress(channel_, Pairs[pair_]),
              "record pairs out of order", frame);
      if (++pair_ == static_cast<int>(Pairs.size())) step_ = Step::SettingWrite;
      return;
    case Step::SettingWrite:
      Require(opcode == WriteOpcode && address == mapAddress_ + 1,
              "the setting map write is missing", frame);
      Require(d1 == (x1_ | MapBitOf(channel_)) && d2 == x2_,
              "the setting write changes more than the channel's bit", frame);
      ++rowsWritten;
      step_ = Step::RowStart;
      return;
  }
}

}  // namespace kanalkit::fuzz

/*
 * Cuts the written bytes into five-byte frames, carries each out on a 64 KB memory and queues the
 * reply bytes with the virtual time at which they fall due. ReadByte hands a byte out only once
 * the shared clock has reached its time, and WaitForInput is what moves that clock here. The
 * faults change only what is queued and when; memory changes by write frames alone.
 */
#include "fault_radio.h"

#include <algorithm>

namespace kanalkit::fuzz {

namespace {
constexpr std::uint8_t ReadOpcode = 0xBB;
constexpr std::uint8_t WriteOpcode = 0xBC;
}  // namespace

bool FaultyRadio::Open(ComPort, const LineSettings&) {
  isOpen = true;
  return true;
}

void FaultyRadio::Write(std::string_view bytes) {
  partial_ += bytes;
  while (partial_.size() >= 5) {
    std::array<std::uint8_t, 5> frame{};
    for (std::size_t i = 0; i < frame.size(); ++i) {
      frame[i] = static_cast<std::uint8_t>(partial_[i]);
    }
    partial_.erase(0, 5);
    ++frames;
    Answer(frame);
  }
}

void FaultyRadio::Answer(const std::array<std::uint8_t, 5>& frame) {
  const std::int64_t now = clock_.now;
  for (const LineFaults::Stray& stray : faults_.strays) {
    if (stray.afterFrame == frames) Queue(now + stray.atMs, StrayByte);
  }
  const int address = frame[0] * 256 + frame[1];
  const auto at = [&](int offset) {
    return memory[static_cast<std::size_t>((address + offset) & 0xFFFF)];
  };
  if (faults_.noise.afterFrame == frames) {
    for (const std::uint8_t byte : faults_.noise.bytes) Queue(now + faults_.noise.atMs, byte);
  }
  const bool slower = faults_.slowerFrom > 0 && frames >= faults_.slowerFrom;
  const int latency = slower ? faults_.slowerMs : faults_.latencyMs;
  // An answer never overtakes the one before: if that is due at 50 ms and this one would be at 15
  // ms, it waits until 50.
  const std::int64_t answerAt = std::max(now + latency, lastAnswerAt_);
  lastAnswerAt_ = answerAt;
  const auto onLine = [&](std::size_t i, std::uint8_t byte) {
    return faults_.bitError.frame == frames
               ? static_cast<std::uint8_t>(byte ^ faults_.bitError.mask[i])
               : byte;
  };
  if (frame[4] == WriteOpcode) {
    memory[static_cast<std::size_t>(address)] = frame[2];
    memory[static_cast<std::size_t>((address + 1) & 0xFFFF)] = frame[3];
    Queue(answerAt, onLine(0, 0x00));
  } else if (frame[4] == ReadOpcode) {
    Queue(answerAt, onLine(0, at(0)));
    Queue(answerAt, onLine(1, at(1)));
    // The extra byte does not move lastAnswerAt_, so it can land between or after the answers to
    // later frames.
    if (faults_.lateTailFrom > 0 && frames >= faults_.lateTailFrom) {
      Queue(answerAt + faults_.lateTailMs, at(2));
    }
  }
}

LineFaults::BitError ChooseBitError(std::uint8_t which, std::uint8_t low, std::uint8_t high,
                                    long frames) {
  LineFaults::BitError error;
  const int bytes = which >> 3 & 3;
  if (bytes == 0 || frames <= 0) return error;
  const auto bit = static_cast<std::uint8_t>(1 << (which & 7));
  // The two bytes form a fraction of the run: low 0 and high 128 give 32768, and with 100 frames
  // that is 1 + 50, frame 51. The result stays within 1 to frames.
  error.frame = 1 + (low | high << 8) * frames / 65536;
  if ((bytes & 1) != 0) error.mask[0] = bit;
  if ((bytes & 2) != 0) error.mask[1] = bit;
  return error;
}

std::string DescribeBitError(const LineFaults::BitError& error) {
  if (error.frame == 0) return {};
  return ", bit error " + std::to_string(error.mask[0]) + " " + std::to_string(error.mask[1]) +
         " in the answer to frame " + std::to_string(error.frame);
}

void FaultyRadio::Queue(std::int64_t at, std::uint8_t byte) {
  // Bytes due at the same time leave in the order they were queued, which keeps an answer's two
  // bytes in sequence. The search starts at head_ because the entries before it are already read.
  const auto later =
      std::upper_bound(queue_.begin() + static_cast<std::ptrdiff_t>(head_), queue_.end(), at,
                       [](std::int64_t time, const std::pair<std::int64_t, std::uint8_t>& queued) {
                         return time < queued.first;
                       });
  queue_.insert(later, {at, byte});
}

int FaultyRadio::ReadByte(unsigned char& byte) {
  if (!isOpen) return -1;
  if (head_ == queue_.size() || queue_[head_].first > clock_.now) return 0;
  byte = queue_[head_++].second;
  if (head_ == queue_.size()) {
    queue_.clear();
    head_ = 0;
  }
  return 1;
}

void FaultyRadio::WaitForInput(std::int32_t ms) {
  std::int64_t until = clock_.now + ms;
  // Wakes at the next byte's time if that comes first: at 100 with a wait of 50, a byte due at 120
  // ends it at 120. An overdue byte leaves the clock where it is, never turning it back.
  if (head_ < queue_.size()) until = std::min(until, std::max(clock_.now, queue_[head_].first));
  clock_.now = until;
}

}  // namespace kanalkit::fuzz

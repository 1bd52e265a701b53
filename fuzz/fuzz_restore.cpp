// A whole restore of an arbitrary record file's content onto a radio full of other data, in
// the normal and in the fast mode, through the radio that checks every frame (frame_checker.h)
// with the restore's bound: every record byte and map bit the file holds is written, and
// nothing else. The input is the map (27 bytes) and the records (28 bytes each) of the file,
// repeated as far as needed; the radio's own map comes from the input's last 27 bytes. Then
// once more with a bit error in one answer.
#include <cstdint>
#include <memory>

#include "fakes/quiet_view.h"
#include "fault_radio.h"
#include "frame_checker.h"
#include "fuzz_support.h"
#include "link/cat_link.h"
#include "transfer/restore.h"

namespace {

using namespace kanalkit;

using Image = std::array<std::uint8_t, 65536>;

// The same radio for every input, so that findings reproduce.
Image StartImage(const std::uint8_t* data, std::size_t size) {
  Image bytes{};
  std::uint32_t x = 857;
  for (std::uint8_t& byte : bytes) {
    x = x * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(x >> 24);
  }
  for (std::size_t q = 0; q < UsedMapLength && q < size; ++q)
    bytes[UsedMapByteAt(static_cast<int>(q)).Value()] = data[size - 1 - q];
  return bytes;
}

ChannelMemoryImage FileOf(const std::uint8_t* data, std::size_t size) {
  ChannelMemoryImage file;
  std::size_t at = 0;
  auto next = [&] { return size == 0 ? std::uint8_t{0} : data[at++ % size]; };
  ChannelUsedMap map{};
  for (std::uint8_t& byte : map) byte = next();
  file.map = UsedMap(map);
  for (ChannelRecord& record : file.records) {
    for (std::uint8_t& byte : record) byte = next();
  }
  return file;
}

std::unique_ptr<fuzz::FrameCheckingRadio> Restore(const ChannelMemoryImage& file,
                                                  const Image& start, bool fast) {
  fakes::FakeClock clock;
  auto radio = std::make_unique<fuzz::FrameCheckingRadio>(clock);
  radio->memory = start;
  CatLink link(*radio, clock, nullptr);
  link.SetFast(fast);
  fuzz::Require(link.Open({ComPort(1), CatSpeed::Baud9600}).status == OpenStatus::Ok,
                "the fake port did not open");
  radio->StartRun(fast, true);
  fakes::QuietView view;
  const TransferOutcome outcome = RestoreAllChannels(link, file, view);
  radio->FinishRun();
  fuzz::Require(outcome.end == TransferEnd::Done, "a restore on a sound line did not finish");
  return radio;
}

// The filled map (0x052A) lies this far after the used map (0x050F).
constexpr std::size_t FilledMapOffset = 0x052A - 0x050F;

// Written apart from the restore: what the radio must hold afterwards.
void CheckRestored(const ChannelMemoryImage& file, const Image& start, const Image& after) {
  for (int n = 1; n <= ChannelCount; ++n) {
    const std::size_t mapAt = UsedMapByteAt((n - 1) / 8).Value();
    const int bit = 1 << ((n - 1) % 8);
    const bool inFile = (file.map.Bytes()[static_cast<std::size_t>((n - 1) / 8)] & bit) != 0;
    const bool was = (start[mapAt] & bit) != 0;
    const bool is = (after[mapAt] & bit) != 0;
    // Channel 1 is never marked empty.
    fuzz::Require(is == (inFile || (n == 1 && was)), "a map bit is not the file's",
                  "channel " + std::to_string(n));
    // A channel restored is marked filled, as a radio holds every channel it shows; the filled
    // bits of the others stay.
    const std::size_t filledAt = mapAt + FilledMapOffset;
    fuzz::Require(((after[filledAt] & bit) != 0) == (inFile || (start[filledAt] & bit) != 0),
                  "a filled map bit is not what the restore leaves",
                  "channel " + std::to_string(n));
    for (int k = 0; k < RecordLength; ++k) {
      const std::size_t at = RecordByteAt(n, k).Value();
      const std::uint8_t want =
          inFile ? file.records[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(k)]
                 : start[at];
      fuzz::Require(after[at] == want,
                    "a record byte is not the file's, or an empty channel's "
                    "record changed",
                    "channel " + std::to_string(n) + " byte " + std::to_string(k));
    }
  }
  const std::size_t last = UsedMapByteAt(UsedMapLength - 1).Value();
  fuzz::Require(
      (after[last] & 0xFC) == (start[last] & 0xFC) &&
          (after[last + FilledMapOffset] & 0xFC) == (start[last + FilledMapOffset] & 0xFC),
      "the map bits past channel 210 changed");
  for (int a = 0; a < 65536; ++a) {
    if (!fuzz::MayRestore(a))
      fuzz::Require(after[static_cast<std::size_t>(a)] == start[static_cast<std::size_t>(a)],
                    "a byte outside channel memory changed", std::to_string(a));
  }
}

// The same restore once more, with a bit error in one answer: the input's first three bytes
// (which the file's map repeats) choose it (ChooseBitError: which bit of which answer bytes,
// then the frame) and bit 5 of the first the mode. The radio must hold the start image with a
// first part of the fault-free run's writes carried out, all of them unless it did not finish.
void RestoreWithBitError(const ChannelMemoryImage& file, const Image& start,
                         const fuzz::FrameCheckingRadio& normal,
                         const fuzz::FrameCheckingRadio& fast, const std::uint8_t* data,
                         std::size_t size) {
  if (size < 3) return;
  const bool inFast = (data[0] & 0x20) != 0;
  const fuzz::FrameCheckingRadio& faultFree = inFast ? fast : normal;
  const fuzz::LineFaults::BitError error =
      fuzz::ChooseBitError(data[0], data[1], data[2], static_cast<long>(faultFree.frames.size()));
  if (error.frame == 0) return;
  fakes::FakeClock clock;
  auto radio = std::make_unique<fakes::FakeRadio>(clock);
  radio->memory = start;
  radio->bitErrorFrame = static_cast<int>(error.frame);
  radio->bitErrorMask = {error.mask[0], error.mask[1], 0};
  CatLink link(*radio, clock, nullptr);
  link.SetFast(inFast);
  fuzz::Require(link.Open({ComPort(1), CatSpeed::Baud9600}).status == OpenStatus::Ok,
                "the fake port did not open");
  fakes::QuietView view;
  const TransferOutcome outcome = RestoreAllChannels(link, file, view);
  fuzz::CheckFaultedImage(
      start, faultFree.frames, radio->memory, outcome.end == TransferEnd::Done,
      std::string(inFast ? "fast" : "normal") + " mode" + fuzz::DescribeBitError(error));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ChannelMemoryImage file = FileOf(data, size);
  const Image start = StartImage(data, size);
  const auto normal = Restore(file, start, false);
  const auto fast = Restore(file, start, true);
  CheckRestored(file, start, normal->memory);
  fuzz::Require(normal->memory == fast->memory, "the two modes leave different images");
  RestoreWithBitError(file, start, *normal, *fast, data, size);
  return 0;
}

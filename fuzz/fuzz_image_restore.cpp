// A whole image restore (kanalkit --restore FILE.img) of arbitrary channel memory onto a radio
// full of other data, in the normal and in the fast mode: the input is the image's channel
// memory (both maps and the 210 records, repeated as far as needed), the radio's own maps come
// from the input's last 54 bytes. The checks restate the rule apart from the program: every
// write inside one map or one record, nothing outside EEPROM 0x050F-0x1C3C changed, each
// channel as the image says (channel 1 never marked empty; a slot that neither side holds
// left alone), both modes alike, a second restore (fast) writes nothing. Then once more with a bit
// error in one answer: a first part of the fault-free run's writes, all of them when it said
// it finished.
#include <cstdint>
#include <memory>

#include "fakes/fake_platform.h"
#include "fakes/quiet_view.h"
#include "fault_radio.h"
#include "fuzz_support.h"
#include "link/cat_link.h"
#include "transfer/image_restore.h"

namespace {

using namespace kanalkit;

using Image = std::array<std::uint8_t, 65536>;
constexpr int First = 0x050F;         // the used map
constexpr int Filled = First + 27;    // the filled map
constexpr int Records = Filled + 27;  // channel 1's record
constexpr int Last = Records + 28 * 210 - 1;

// Which part of the channel memory a byte is in: 0 used map, 1 filled map, 1 + n record n.
int Part(int a) {
  if (a < First || a > Last) return -1;
  if (a < Filled) return 0;
  if (a < Records) return 1;
  return 2 + (a - Records) / 28;
}

bool Bit(const Image& m, int map, int n) {
  return (m[map + (n - 1) / 8] >> ((n - 1) % 8) & 1) != 0;
}

Image StartImage(const std::uint8_t* data, std::size_t size) {
  Image bytes{};
  std::uint32_t x = 30;
  for (std::uint8_t& byte : bytes) {
    x = x * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(x >> 24);
  }
  for (std::size_t i = 0; i < 54 && i < size; ++i) bytes[First + i] = data[size - 1 - i];
  return bytes;
}

ChirpImage FileOf(const std::uint8_t* data, std::size_t size) {
  ChirpImage image;
  image.model = ImageModel::Standard;
  image.bytes.assign(7341, 0x5A);
  std::size_t at = 0;
  for (int a = First; a <= Last; ++a)
    image.bytes[static_cast<std::size_t>(a - 0x66)] = size == 0 ? 0 : data[at++ % size];
  return image;
}

struct Run {
  Image memory;
  std::vector<CommandFrame> frames;
  TransferOutcome outcome;
};

Run Restore(const ChirpImage& file, const Image& start, bool fast, int bitErrorFrame = 0,
            std::array<std::uint8_t, 2> mask = {}) {
  fakes::FakeClock clock;
  fakes::FakeRadio radio(clock);
  radio.memory = start;
  radio.bitErrorFrame = bitErrorFrame;
  radio.bitErrorMask = {mask[0], mask[1], 0};
  CatLink link(radio, clock, nullptr);
  link.SetFast(fast);
  fuzz::Require(link.Open({ComPort(1), CatSpeed::Baud9600}).status == OpenStatus::Ok,
                "the fake port did not open");
  radio.frames.clear();
  fakes::QuietView view;
  Run run;
  run.outcome = RestoreImage(link, file, view);
  run.memory = radio.memory;
  run.frames = radio.frames;
  return run;
}

void CheckWrites(const Run& run) {
  for (const CommandFrame& f : run.frames) {
    if (f[4] != 0xBC) continue;
    const int a = f[0] * 256 + f[1];
    fuzz::Require(Part(a) >= 0 && Part(a) == Part(a + 1), "a write outside one map or one record",
                  std::to_string(a));
  }
}

void CheckOutside(const Image& start, const Image& after, const std::string& what) {
  for (int a = 0; a < 65536; ++a) {
    if (Part(a) < 0 && after[static_cast<std::size_t>(a)] != start[static_cast<std::size_t>(a)])
      fuzz::Violation("a byte outside the channel memory changed", what + std::to_string(a));
  }
}

void CheckRestored(const ChirpImage& file, const Image& start, const Image& after) {
  Image want = start;
  auto image = [&](int a) { return file.bytes[static_cast<std::size_t>(a - 0x66)]; };
  for (int n = 1; n <= 210; ++n) {
    const bool imageUsed = (image(First + (n - 1) / 8) >> ((n - 1) % 8) & 1) != 0;
    const bool imageFilled = (image(Filled + (n - 1) / 8) >> ((n - 1) % 8) & 1) != 0;
    if (n == 1 && !imageUsed) continue;  // left as the radio has it
    const int bit = 1 << ((n - 1) % 8);
    for (const auto& [map, on] : {std::pair{First, imageUsed}, std::pair{Filled, imageFilled}}) {
      std::uint8_t& byte = want[static_cast<std::size_t>(map + (n - 1) / 8)];
      byte = static_cast<std::uint8_t>(on ? byte | bit : byte & ~bit);
    }
    const bool held = Bit(start, First, n) || Bit(start, Filled, n) || imageUsed || imageFilled;
    if (!held) continue;
    for (int k = 0; k < 28; ++k) {
      const int a = Records + 28 * (n - 1) + k;
      want[static_cast<std::size_t>(a)] = image(a);
    }
  }
  for (int a = First; a <= Last; ++a) {
    fuzz::Require(after[static_cast<std::size_t>(a)] == want[static_cast<std::size_t>(a)],
                  "a byte of the channel memory is not what the image says", std::to_string(a));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ChirpImage file = FileOf(data, size);
  const Image start = StartImage(data, size);
  Run runs[2];
  for (bool fast : {false, true}) {
    Run& run = runs[fast ? 1 : 0];
    run = Restore(file, start, fast);
    fuzz::Require(run.outcome.end == TransferEnd::Done, "a restore on a sound line did not finish");
    CheckWrites(run);
    CheckOutside(start, run.memory, fast ? "fast, address " : "normal, address ");
    CheckRestored(file, start, run.memory);
    if (!fast) continue;  // the modes' writes are compared below; one second run is enough
    const Run again = Restore(file, run.memory, fast);
    for (const CommandFrame& f : again.frames)
      fuzz::Require(f[4] != 0xBC, "a second restore of the same image wrote");
  }
  fuzz::Require(runs[0].memory == runs[1].memory, "the two modes leave different images");

  if (size < 3) return 0;
  const bool fast = (data[0] & 0x20) != 0;
  const Run& faultFree = runs[fast ? 1 : 0];
  const fuzz::LineFaults::BitError error =
      fuzz::ChooseBitError(data[0], data[1], data[2], static_cast<long>(faultFree.frames.size()));
  if (error.frame == 0) return 0;
  const Run faulted =
      Restore(file, start, fast, static_cast<int>(error.frame), {error.mask[0], error.mask[1]});
  const std::string what = std::string(fast ? "fast" : "normal") + fuzz::DescribeBitError(error);
  CheckWrites(faulted);
  CheckOutside(start, faulted.memory, what + ", address ");
  // A first part of the fault-free writes carried out, all of them when it finished: the
  // channel memory walked through those writes, counting the bytes that differ.
  Image image = start;
  long differing = 0;
  for (int a = First; a <= Last; ++a)
    differing += image[static_cast<std::size_t>(a)] != faulted.memory[static_cast<std::size_t>(a)];
  bool matched = differing == 0;
  for (const CommandFrame& f : faultFree.frames) {
    if (f[4] != 0xBC) continue;
    const int a = f[0] * 256 + f[1];
    for (int i = 0; i < 2; ++i) {
      const auto at = static_cast<std::size_t>(a + i);
      differing -= image[at] != faulted.memory[at];
      image[at] = f[static_cast<std::size_t>(2 + i)];
      differing += image[at] != faulted.memory[at];
    }
    matched = matched || differing == 0;
  }
  const bool all = differing == 0;
  fuzz::Require(matched, "with a bit error, the radio holds what the image did not say", what);
  if (faulted.outcome.end == TransferEnd::Done)
    fuzz::Require(all, "with a bit error, the restore said it finished with writes undone", what);
  return 0;
}

// ChannelMemory's reads of the clone range and the image restore's channel writes.
#include <algorithm>

#include "link/channel_memory.h"

namespace kanalkit {

namespace {

// Each run reads at most this many bytes; one more read confirms its last (normal mode).
constexpr int NormalRunBytes = RecordLength - 1;
// Fast mode: pairs a run, the cross-check after them.
constexpr int FastRunPairs = RecordLength - 2;
constexpr int FastCheckReads = 2;

bool InCloneRange(int first, int count) {
  const int last = first + count - 1;
  if (count <= 0) return false;
  if (first >= 0x0004 && last <= 0x0005) return true;
  return first >= 0x0068 && last <= 0x1D9E;
}

// Which part of the channel area a byte is in: 0 the used map, 1 the filled map, 2 + n - 1 the
// record of channel n; -1 outside.
int PartOf(int address) {
  if (!InChannelArea(address)) return -1;
  const int offset = address - ChannelAreaFirst;
  if (offset < AreaFilledMap) return 0;
  if (offset < AreaRecords) return 1;
  return 2 + (offset - AreaRecords) / RecordLength;
}

}  // namespace

bool IsChannelAreaWrite(int address) {
  const int part = PartOf(address);
  return part >= 0 && part == PartOf(address + 1);
}

int MapPairAt(int map, int q) {
  const int first = ChannelAreaFirst + map + q;
  return q == UsedMapLength - 1 ? first - 1 : first - q % 2;
}

MemoryStatus ChannelMemory::ReadRange(int first, std::span<std::uint8_t> out,
                                      const AfterExchange& after) {
  const int count = static_cast<int>(out.size());
  if (!InCloneRange(first, count) || !link_.IsOpen()) return MemoryStatus::Refused;
  std::vector<std::uint8_t> read(out.size());
  int left = ReadRangeCost(first, count);
  auto afterEach = [&](int) {
    --left;
    return !after || after(left);
  };
  if (link_.Fast()) {
    // The pairs at the even addresses from the one at or below first. Each run is read twice:
    // a pair read once could carry a bit error no cross-check sees.
    const int base = first & ~1;
    const int pairs = (first + count - base + 1) / 2;
    std::vector<std::array<std::uint8_t, 2>> seen(static_cast<std::size_t>(FastRunPairs));
    for (int done = 0; done < pairs; done += FastRunPairs) {
      const int run = std::min(FastRunPairs, pairs - done);
      auto pairAt = [&](int i) { return CloneByteAt(base + 2 * (done + i)); };
      bool agreed = false;
      for (int tries = 0; tries < 2 && !agreed; ++tries) {
        if (tries > 0) {
          ++retries_;
          if (link_.CleanLine(ReplyTimeout + link_.Guard()) != LinkStatus::Ok)
            return MemoryStatus::Interrupted;
        }
        MemoryStatus status = ReadPairsChecked(run, pairAt, afterEach);
        if (status != MemoryStatus::Ok) return status;
        for (int i = 0; i < run; ++i)
          seen[static_cast<std::size_t>(i)] = results_[static_cast<std::size_t>(i)];
        status = ReadPairsChecked(run, pairAt, afterEach);
        if (status != MemoryStatus::Ok) return status;
        agreed = true;
        for (int i = 0; i < run; ++i)
          agreed =
              agreed && seen[static_cast<std::size_t>(i)] == results_[static_cast<std::size_t>(i)];
      }
      if (!agreed) return MemoryStatus::Garbled;
      for (int i = 0; i < run; ++i) {
        for (int b = 0; b < 2; ++b) {
          const int at = base + 2 * (done + i) + b - first;
          if (at >= 0 && at < count)
            read[static_cast<std::size_t>(at)] = results_[static_cast<std::size_t>(i)][b];
        }
      }
    }
  } else {
    for (int done = 0; done < count; done += NormalRunBytes) {
      const int run = std::min(NormalRunBytes, count - done);
      // One read beyond the run: its first byte is the run's last, seen a second time.
      const MemoryStatus status = Run(
          run + 1, [&](int i) { return ReadSecond(CloneByteAt(first + done + i)); }, run + 1,
          afterEach);
      if (status != MemoryStatus::Ok) return status;
      for (int i = 0; i < run; ++i)
        read[static_cast<std::size_t>(done + i)] = results_[static_cast<std::size_t>(i)][1];
    }
  }
  std::copy(read.begin(), read.end(), out.begin());
  return MemoryStatus::Ok;
}

int ChannelMemory::RangeRunBytes() const {
  return link_.Fast() ? 2 * FastRunPairs : NormalRunBytes;
}

int ChannelMemory::ReadRangeCost(int first, int count) const {
  if (count <= 0) return 0;
  if (link_.Fast()) {
    const int base = first & ~1;
    const int pairs = (first + count - base + 1) / 2;
    const int runs = (pairs + FastRunPairs - 1) / FastRunPairs;
    return 2 * (pairs + FastCheckReads * runs);
  }
  const int runs = (count + NormalRunBytes - 1) / NormalRunBytes;
  return count + runs;
}

std::optional<ReadResult> ChannelMemory::WriteArea(EepromAddress storedAt, std::uint8_t d1,
                                                   std::uint8_t d2) {
  if (!IsChannelAreaWrite(storedAt.Value())) return std::nullopt;
  map_.reset();
  ReadResult result;
  result.status = link_.WriteEeprom(storedAt.Value(), d1, d2);
  return result;
}

WriteStatus ChannelMemory::WriteChannelAs(int n, ChannelArea& radio, const ChannelArea& image) {
  if (n < 1 || n > ChannelCount) return WriteStatus::Refused;
  const ChannelAsPlan plan = PlanChannelAs(n, radio, image);
  if (plan.Empty()) return WriteStatus::Ok;
  if (!link_.IsOpen()) return WriteStatus::Refused;
  // Each write: where, and what the radio's area holds after it.
  struct Step {
    int storedAt;
    std::array<std::uint8_t, 2> data;
  };
  ChannelArea after = radio;
  std::vector<Step> steps;
  const UsedLocation at = ChannelUsedLocation(n);
  auto mapStep = [&](int map) {
    const int pair = MapPairAt(map, at.q);
    steps.push_back({pair, {after.At(pair), after.At(pair + 1)}});
  };
  if (plan.clearUsed) {
    after.SetUsed(n, false);
    mapStep(AreaUsedMap);
  }
  const int record = ChannelAreaFirst + AreaRecords + RecordLength * (n - 1);
  for (int k : plan.pairs) {
    after.At(record + k) = image.At(record + k);
    after.At(record + k + 1) = image.At(record + k + 1);
    steps.push_back({record + k, {after.At(record + k), after.At(record + k + 1)}});
  }
  if (plan.writeFilled) {
    after.SetFilled(n, plan.filled);
    mapStep(AreaFilledMap);
  }
  if (plan.setUsed) {
    after.SetUsed(n, true);
    mapStep(AreaUsedMap);
  }
  for (const Step& step : steps) {
    if (!IsChannelAreaWrite(step.storedAt)) return WriteStatus::Refused;
  }
  MemoryStatus status = Run(
      static_cast<int>(steps.size()),
      [&](int i) {
        const Step& step = steps[static_cast<std::size_t>(i)];
        return WriteArea(CloneByteAt(step.storedAt), step.data[0], step.data[1]);
      },
      0);
  switch (status) {
    case MemoryStatus::Ok:
      radio = after;
      return WriteStatus::Ok;
    case MemoryStatus::NoAnswer:
      return WriteStatus::NoAnswer;
    case MemoryStatus::Garbled:
      return WriteStatus::Garbled;
    case MemoryStatus::Interrupted:
      return WriteStatus::Interrupted;
    case MemoryStatus::Stopped:
    case MemoryStatus::Refused:
      break;
  }
  return WriteStatus::Refused;
}

int ChannelMemory::WriteChannelAsCost(int n, const ChannelArea& radio,
                                      const ChannelArea& image) const {
  if (n < 1 || n > ChannelCount) return 0;
  const ChannelAsPlan plan = PlanChannelAs(n, radio, image);
  return static_cast<int>(plan.pairs.size()) + (plan.clearUsed ? 1 : 0) +
         (plan.writeFilled ? 1 : 0) + (plan.setUsed ? 1 : 0);
}

}  // namespace kanalkit

// ChannelMemory's reads of the clone range and the image restore's channel writes.
#include <algorithm>

#include "link/channel_memory.h"

namespace kanalkit {

namespace {

// The longest run ReadRun and ReadPairs take: a record.
constexpr int RunBytes = RecordLength;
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
    return !after || after(std::max(left, 0));
  };
  if (link_.Fast()) {
    // The pairs at the even addresses from the one at or below first.
    const int base = first & ~1;
    const int pairs = (first + count - base + 1) / 2;
    std::array<std::uint8_t, RunBytes> bytes{};
    for (int done = 0; done < pairs; done += RunBytes / 2) {
      const int run = std::min(RunBytes / 2, pairs - done);
      const MemoryStatus status = ReadPairs(
          run, [&](int i) { return CloneByteAt(base + 2 * (done + i)); }, bytes, afterEach);
      if (status != MemoryStatus::Ok) return status;
      for (int i = 0; i < 2 * run; ++i) {
        const int at = base + 2 * done + i - first;
        if (at >= 0 && at < count)
          read[static_cast<std::size_t>(at)] = bytes[static_cast<std::size_t>(i)];
      }
    }
  } else {
    for (int done = 0; done < count; done += RunBytes) {
      const int run = std::min(RunBytes, count - done);
      const MemoryStatus status =
          ReadRun(CloneByteAt(first + done), run,
                  std::span<std::uint8_t>(read).subspan(static_cast<std::size_t>(done),
                                                        static_cast<std::size_t>(run)),
                  afterEach);
      if (status != MemoryStatus::Ok) return status;
    }
  }
  std::copy(read.begin(), read.end(), out.begin());
  return MemoryStatus::Ok;
}

int ChannelMemory::RangeRunBytes() const { return RunBytes; }

int ChannelMemory::ReadRangeCost(int first, int count) const {
  if (count <= 0) return 0;
  if (link_.Fast()) {
    const int base = first & ~1;
    const int pairs = (first + count - base + 1) / 2;
    const int runs = (pairs + RunBytes / 2 - 1) / (RunBytes / 2);
    return 2 * pairs + FastCheckReads * runs;
  }
  // Each run has one read more than it has bytes.
  return count + (count + RunBytes - 1) / RunBytes;
}

std::optional<LinkStatus> ChannelMemory::WriteArea(EepromAddress storedAt,
                                                   std::array<std::uint8_t, 2> data) {
  if (!IsChannelAreaWrite(storedAt.Value())) return std::nullopt;
  return link_.WriteEeprom(storedAt.Value(), data[0], data[1]);
}

MemoryStatus ChannelMemory::WriteChannelAs(int n, ChannelArea& radio, const ChannelArea& image) {
  if (n < 1 || n > ChannelCount) return MemoryStatus::Refused;
  const ChannelAsPlan plan = PlanChannelAs(n, radio, image);
  if (plan.Empty()) return MemoryStatus::Ok;
  if (!link_.IsOpen()) return MemoryStatus::Refused;
  // Each write: where, and the two bytes; the map bytes are radio's, as confirmed and as
  // written since, with the channel's bit changed.
  struct Step {
    int storedAt;
    std::array<std::uint8_t, 2> data;
  };
  ChannelArea after = radio;
  std::vector<Step> steps;
  const int q = ChannelUsedLocation(n).q;
  auto mapStep = [&](int map) {
    const int pair = MapPairAt(map, q);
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
    if (!IsChannelAreaWrite(step.storedAt)) return MemoryStatus::Refused;
  }
  // A write that fails its checks is sent again once from a clean line (writing the same two
  // bytes twice does no harm); bytes before it blame the write before.
  std::vector<int> failures(steps.size(), 0);
  std::size_t index = 0;
  while (index < steps.size()) {
    const Step& step = steps[index];
    const std::optional<LinkStatus> sent = WriteArea(CloneByteAt(step.storedAt), step.data);
    if (!sent) return MemoryStatus::Refused;
    int failed = -1;
    if (*sent == LinkStatus::ExtraBytes) failed = static_cast<int>(index);
    if (*sent == LinkStatus::StrayBefore) failed = std::max(0, static_cast<int>(index) - 1);
    if (*sent == LinkStatus::Ok && index + 1 == steps.size() && !link_.Settle())
      failed = static_cast<int>(index);
    if (*sent != LinkStatus::Ok && failed < 0) {
      map_.reset();
      return MemoryStatusOf(*sent);
    }
    if (failed >= 0) {
      if (++failures[static_cast<std::size_t>(failed)] > 1) {
        map_.reset();
        return MemoryStatus::Garbled;
      }
      ++retries_;
      if (link_.CleanLine() != LinkStatus::Ok) {
        map_.reset();
        return MemoryStatus::Interrupted;
      }
      index = static_cast<std::size_t>(failed);
      continue;
    }
    ++index;
  }
  radio = after;
  // The used map as this object knows it follows the writes.
  if (map_) map_ = UsedMap(radio.UsedMap());
  return MemoryStatus::Ok;
}

int ChannelMemory::WriteChannelAsCost(int n, const ChannelArea& radio,
                                      const ChannelArea& image) const {
  if (n < 1 || n > ChannelCount) return 0;
  const ChannelAsPlan plan = PlanChannelAs(n, radio, image);
  return static_cast<int>(plan.pairs.size()) + (plan.clearUsed ? 1 : 0) +
         (plan.writeFilled ? 1 : 0) + (plan.setUsed ? 1 : 0);
}

}  // namespace kanalkit

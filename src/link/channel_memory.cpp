#include "link/channel_memory.h"

#include <algorithm>

namespace kanalkit {

namespace {

// Record bytes sent in pairs, in this order; the tone codes (bytes 6 to 11) are never sent.
constexpr std::array<int, 11> RecordPairs = {0, 2, 4, 12, 14, 16, 18, 20, 22, 24, 26};
static_assert(RecordPairs.size() * 2 == RecordLength - record_field::ToneCodesLength);
// A restore sends every pair, in order.
constexpr std::array<int, 14> WholeRecordPairs = {0,  2,  4,  6,  8,  10, 12,
                                                  14, 16, 18, 20, 22, 24, 26};
static_assert(WholeRecordPairs.size() * 2 == RecordLength);

// Fast mode: the reads of the cross-check after a run of pair reads.
constexpr int FastCheckReads = 2;
constexpr int MapPairs = (UsedMapLength + 1) / 2;
constexpr int RecordPairCount = RecordLength / 2;
// The longest run: a record, or the map.
constexpr int MostPairs = std::max(RecordPairCount, MapPairs);
constexpr int MostRunBytes = std::max(RecordLength, UsedMapLength);

bool Suspect(LinkStatus status) {
  return status == LinkStatus::ExtraBytes || status == LinkStatus::StrayBefore;
}

}  // namespace

namespace {

EepromAddress MapByteAt(MapKind map, int q) {
  return map == MapKind::Used ? UsedMapByteAt(q) : FilledMapByteAt(q);
}

}  // namespace

MapWrite MapWriteOf(int n, MapKind map) {
  // The last map byte is written as the second of a pair with the byte before it: written
  // first, its partner would be the byte after the map (after the filled map: channel 1's
  // record).
  const EepromAddress byte = MapByteAt(map, ChannelUsedLocation(n).q);
  if (byte == MapByteAt(map, UsedMapLength - 1)) return {byte.Previous(), 1};
  return {byte, 0};
}

bool IsMapWrite(int address) {
  for (const MapKind map : {MapKind::Used, MapKind::Filled}) {
    if (address >= MapByteAt(map, 0).Value() &&
        address + 1 <= MapByteAt(map, UsedMapLength - 1).Value())
      return true;
  }
  return false;
}

bool IsChannelMemoryWrite(int address) {
  return IsUploadStore(address) && IsUploadStore(address + 1);
}

bool IsChannelMemoryRestore(int address) {
  return IsRestoreStore(address) && IsRestoreStore(address + 1);
}

MemoryStatus ChannelMemory::ReadRun(EepromAddress first, int count, std::span<std::uint8_t> out,
                                    const AfterExchange& after) {
  if (count <= 0) return MemoryStatus::Ok;
  const int steps = count + 1;
  std::array<std::array<std::uint8_t, 2>, MostRunBytes + 1> answers{};
  for (int tries = 1;; ++tries) {
    bool suspect = false;
    EepromAddress storedAt = first;
    for (int step = 0; step < steps && !suspect; ++step) {
      // The byte stored at S is the second of the read sent with S's previous address, and the
      // first of the read sent with S: the last read of the run confirms the run's last byte.
      const ReadResult result = link_.ReadEeprom(storedAt.Previous().Value());
      storedAt = storedAt.Next();
      if (Suspect(result.status)) {
        suspect = true;
        break;
      }
      if (result.status != LinkStatus::Ok) return MemoryStatusOf(result.status);
      answers[static_cast<std::size_t>(step)] = result.bytes;
      unconfirmed_ = true;
      suspect = (step > 0 && answers[static_cast<std::size_t>(step - 1)][1] != result.bytes[0]) ||
                (step == steps - 1 && !link_.Settle());
      if (!suspect && after && !after(steps - step - 1)) return MemoryStatus::Stopped;
    }
    if (!suspect) {
      for (int i = 0; i < count; ++i)
        out[static_cast<std::size_t>(i)] = answers[static_cast<std::size_t>(i)][1];
      return MemoryStatus::Ok;
    }
    if (tries == 2) return MemoryStatus::Garbled;
    ++retries_;
    ++readRetries_;
    if (link_.CleanLine() != LinkStatus::Ok) return MemoryStatus::Interrupted;
  }
}

MemoryStatus ChannelMemory::ReadPairs(int pairs, const PairAt& pairAt, std::span<std::uint8_t> out,
                                      const AfterExchange& after) {
  if (pairs <= 0) return MemoryStatus::Ok;
  const int steps = 2 * pairs + FastCheckReads;
  const int last = pairs - 1;
  std::array<std::array<std::uint8_t, 2>, MostPairs> first{};
  // Passed, failed a check (worth one more try), or ended by the link or the caller.
  enum class Try { Passed, Suspect, Ended };
  MemoryStatus ended = MemoryStatus::Ok;
  auto attempt = [&]() {
    for (int step = 0; step < steps; ++step) {
      // Every pair, every pair again, the last pair once more, then another.
      int pair = step < pairs ? step : step < 2 * pairs ? step - pairs : last;
      if (step == steps - 1) {
        // The first pair that held other bytes than the last; when all held the same, any.
        int other = 0;
        while (other < last &&
               first[static_cast<std::size_t>(other)] == first[static_cast<std::size_t>(last)]) {
          ++other;
        }
        pair = other == last ? 0 : other;
      }
      const ReadResult result = link_.ReadEeprom(pairAt(pair).Value());
      if (Suspect(result.status)) return Try::Suspect;
      if (result.status != LinkStatus::Ok) {
        ended = MemoryStatusOf(result.status);
        return Try::Ended;
      }
      if (step < pairs) {
        first[static_cast<std::size_t>(step)] = result.bytes;
      } else if (result.bytes != first[static_cast<std::size_t>(pair)]) {
        return Try::Suspect;
      }
      if (step == steps - 1 && !link_.Settle()) return Try::Suspect;
      if (after && !after(steps - step - 1)) {
        ended = MemoryStatus::Stopped;
        return Try::Ended;
      }
    }
    return Try::Passed;
  };
  for (int tries = 1;; ++tries) {
    switch (attempt()) {
      case Try::Passed:
        for (std::size_t i = 0; i < static_cast<std::size_t>(pairs); ++i) {
          out[2 * i] = first[i][0];
          out[2 * i + 1] = first[i][1];
        }
        return MemoryStatus::Ok;
      case Try::Ended:
        return ended;
      case Try::Suspect:
        break;
    }
    if (tries == 2) return MemoryStatus::Garbled;
    ++retries_;
    ++readRetries_;
    // A radio slower than the line was watched may still owe answers to the run's commands;
    // each comes within the time-out.
    if (link_.CleanLineOfOwedAnswers() != LinkStatus::Ok) return MemoryStatus::Interrupted;
  }
}

MemoryStatus ChannelMemory::ReadUsedMap() { return ReadMapBytes(MapKind::Used); }

MemoryStatus ChannelMemory::ReadFilledMap() { return ReadMapBytes(MapKind::Filled); }

MemoryStatus ChannelMemory::ReadMapBytes(MapKind kind) {
  if (!link_.IsOpen()) return MemoryStatus::Refused;
  std::array<std::uint8_t, 2 * MapPairs> bytes{};
  if (link_.Fast()) {
    // Pair i holds map bytes 2i and 2i + 1; after the last map byte comes the byte past the map.
    const MemoryStatus status =
        ReadPairs(MapPairs, [kind](int i) { return MapByteAt(kind, 2 * i); }, bytes, {});
    if (status != MemoryStatus::Ok) return status;
  } else {
    // A map decides later reads and writes: it is confirmed at once.
    for (int tries = 1;; ++tries) {
      MemoryStatus status = ReadRun(MapByteAt(kind, 0), UsedMapLength, bytes, {});
      if (status != MemoryStatus::Ok) return status;  // read again whole already
      status = ConfirmReads();
      if (status == MemoryStatus::Ok) break;
      if (status != MemoryStatus::Garbled || tries == 2) return status;
    }
  }
  ChannelUsedMap map{};
  std::copy_n(bytes.begin(), UsedMapLength, map.begin());
  MapOf(kind) = UsedMap(map);
  return MemoryStatus::Ok;
}

MemoryStatus ChannelMemory::ConfirmReads() {
  if (!HasUnconfirmedReads()) return MemoryStatus::Ok;
  const bool confirmed = readRetries_ == retriesAtConfirm_ && link_.ConfirmAnswers();
  // A signal cuts the watch short: it confirms nothing.
  if (link_.Interrupted()) return MemoryStatus::Interrupted;
  unconfirmed_ = false;
  retriesAtConfirm_ = readRetries_;
  if (confirmed) return MemoryStatus::Ok;
  // A radio slower than the line was watched may still owe answers; each comes within the
  // time-out.
  if (link_.CleanLineOfOwedAnswers() != LinkStatus::Ok) return MemoryStatus::Interrupted;
  return MemoryStatus::Garbled;
}

bool ChannelMemory::HasUnconfirmedReads() const {
  return !link_.Fast() && (unconfirmed_ || readRetries_ != retriesAtConfirm_);
}

MemoryStatus ChannelMemory::ReadChannel(int n, ChannelRecord& record, const AfterExchange& after) {
  if (n < 1 || n > ChannelCount) return MemoryStatus::Refused;
  ChannelRecord read{};
  const MemoryStatus status =
      link_.Fast()
          ? ReadPairs(
                RecordPairCount, [n](int pair) { return RecordByteAt(n, 2 * pair); }, read, after)
          : ReadRun(RecordByteAt(n, 0), RecordLength, read, after);
  if (status == MemoryStatus::Ok) record = read;
  return status;
}

RecordBytes ChannelMemory::BytesToRead(RecordBytes wanted, RecordBytes known) const {
  RecordBytes bytes;
  for (std::size_t k = 0; k < RecordLength; ++k) {
    if (!wanted[k] || known[k]) continue;
    bytes.set(k);
    if (link_.Fast()) bytes.set(k ^ 1);
  }
  return bytes;
}

int ChannelMemory::ReadRecordBytesCost(RecordBytes wanted, RecordBytes known) const {
  const RecordBytes toRead = BytesToRead(wanted, known);
  const int bytes = static_cast<int>(toRead.count());
  if (link_.Fast()) return bytes == 0 ? 0 : bytes + FastCheckReads;
  // Each run of consecutive bytes has one read more than it has bytes.
  int runs = 0;
  for (std::size_t k = 0; k < RecordLength; ++k) runs += toRead[k] && (k == 0 || !toRead[k - 1]);
  return bytes + runs;
}

int ChannelMemory::SendCost(int n, HeldChannel held, std::span<const ChannelRowEffect> rows,
                            Keeping keeping) const {
  if (rows.empty()) return 0;
  if (keeping == Keeping::WriteEveryRow && rows.back().clears) return PlanClear(n).Cost();
  int cost = 0;
  ChannelAfterSend after = AfterSend(held, rows, keeping);
  while (!after.Settled()) {
    const RecordBytes toRead = BytesToRead(after.needed, held.known);
    if (toRead.none()) return cost;  // the rule asks only for bytes it does not know
    cost += ReadRecordBytesCost(after.needed, held.known);
    held.known |= toRead;
    after = AfterSend(held, rows, keeping);
  }
  return cost + PlanSend(n, after).Cost();
}

MemoryStatus ChannelMemory::ReadRecordBytes(int n, RecordBytes wanted, ChannelRecord& record,
                                            RecordBytes& known) {
  if (n < 1 || n > ChannelCount) return MemoryStatus::Refused;
  const RecordBytes toRead = BytesToRead(wanted, known);
  if (toRead.none()) return MemoryStatus::Ok;
  if (!link_.IsOpen()) return MemoryStatus::Refused;
  ChannelRecord read = record;
  if (link_.Fast()) {
    // All pairs at once, with the fast mode's checks after them.
    std::vector<int> pairs;
    for (int k = 0; k < RecordLength; k += 2) {
      if (toRead[static_cast<std::size_t>(k)]) pairs.push_back(k);
    }
    std::array<std::uint8_t, RecordLength> bytes{};
    const MemoryStatus status = ReadPairs(
        static_cast<int>(pairs.size()),
        [&](int i) { return RecordByteAt(n, pairs[static_cast<std::size_t>(i)]); }, bytes, {});
    if (status != MemoryStatus::Ok) return status;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      read[static_cast<std::size_t>(pairs[i])] = bytes[2 * i];
      read[static_cast<std::size_t>(pairs[i] + 1)] = bytes[2 * i + 1];
    }
  } else {
    // Each run of consecutive bytes is one operation whose overlapping answers are compared.
    for (int first = 0; first < RecordLength; ++first) {
      if (!toRead[static_cast<std::size_t>(first)]) continue;
      int count = 0;
      while (first + count < RecordLength && toRead[static_cast<std::size_t>(first + count)])
        ++count;
      const MemoryStatus status =
          ReadRun(RecordByteAt(n, first), count,
                  std::span<std::uint8_t>(read).subspan(static_cast<std::size_t>(first),
                                                        static_cast<std::size_t>(count)),
                  {});
      if (status != MemoryStatus::Ok) return status;
      first += count - 1;
    }
  }
  record = read;
  known |= toRead;
  return MemoryStatus::Ok;
}

int ChannelMemory::RecordReadCost() const {
  return link_.Fast() ? 2 * RecordPairCount + FastCheckReads : RecordLength + 1;
}

int ChannelMemory::MapReadCost() const {
  return link_.Fast() ? 2 * MapPairs + FastCheckReads : UsedMapLength + 1;
}

void ChannelMemory::MapReadSteps(int n, MapKind map, WritePlan& plan) const {
  // Normal mode reads the pair's bytes as the second bytes of two reads, fast mode both at once.
  const MapWrite at = MapWriteOf(n, map);
  plan.steps.push_back({WritePlan::Kind::ReadMapPair, at.storedAt, {}, map});
  if (!link_.Fast())
    plan.steps.push_back({WritePlan::Kind::ReadMapPair, at.storedAt.Next(), {}, map});
}

WritePlan ChannelMemory::PlanPairs(int n, const ChannelRecord& image, RecordBytes written,
                                   bool whole, bool markFilled) const {
  using Kind = WritePlan::Kind;
  WritePlan plan;
  plan.channel = n;
  plan.mayStoreToneCodes = whole;
  if (n < 1 || n > ChannelCount) return plan;
  MapReadSteps(n, MapKind::Used, plan);
  const EepromAddress usedAt = MapWriteOf(n).storedAt;
  if (!UsedMap::AlwaysInUse(n)) plan.steps.push_back({Kind::ClearMapBit, usedAt});
  for (int k = 0; k < RecordLength; k += 2) {
    const auto a = static_cast<std::size_t>(k);
    if (written[a] || written[a + 1])
      plan.steps.push_back({Kind::WritePair, RecordByteAt(n, k), {image[a], image[a + 1]}});
  }
  // The record is whole before its slot is marked filled, and filled before it is shown.
  if (markFilled) {
    MapReadSteps(n, MapKind::Filled, plan);
    plan.steps.push_back(
        {Kind::SetMapBit, MapWriteOf(n, MapKind::Filled).storedAt, {}, MapKind::Filled});
  }
  plan.steps.push_back({Kind::SetMapBit, usedAt});
  return plan;
}

WritePlan ChannelMemory::PlanRecord(int n, const ChannelRecord& image, const ChannelRecord* held,
                                    bool whole) const {
  RecordBytes written;
  for (int k : whole ? std::span<const int>(WholeRecordPairs) : std::span<const int>(RecordPairs)) {
    const auto a = static_cast<std::size_t>(k);
    if (held != nullptr && (*held)[a] == image[a] && (*held)[a + 1] == image[a + 1]) continue;
    written.set(a);
    written.set(a + 1);
  }
  // Nothing differs: not even the map bit is touched.
  if (held != nullptr && written.none()) {
    WritePlan plan;
    plan.channel = n;
    return plan;
  }
  const bool markFilled = whole && filled_ && n >= 1 && n <= ChannelCount && !filled_->InUse(n);
  return PlanPairs(n, image, written, whole, markFilled);
}

WritePlan ChannelMemory::PlanWrite(int n, const ChannelRecord& image) const {
  return PlanRecord(n, image, nullptr, false);
}

WritePlan ChannelMemory::PlanChanges(int n, const ChannelRecord& held,
                                     const ChannelRecord& image) const {
  return PlanRecord(n, image, &held, false);
}

WritePlan ChannelMemory::PlanRestore(int n, const ChannelRecord& record) const {
  return PlanRecord(n, record, nullptr, true);
}

WritePlan ChannelMemory::PlanSend(int n, const ChannelAfterSend& after) const {
  WritePlan plan;
  plan.channel = n;
  if (n < 1 || n > ChannelCount || !after.Changes()) return plan;
  if (after.Clears()) return PlanClear(n);
  bool toneBytes = false;
  for (int k = record_field::ToneCodes; k < record_field::ToneCodes + record_field::ToneCodesLength;
       ++k)
    toneBytes = toneBytes || after.written[static_cast<std::size_t>(k)];
  return PlanPairs(n, after.record, after.written, toneBytes, after.filledChanges);
}

WritePlan ChannelMemory::PlanClear(int n) const {
  WritePlan plan;
  plan.channel = n;
  if (n < 1 || n > ChannelCount) return plan;
  MapReadSteps(n, MapKind::Used, plan);
  if (!UsedMap::AlwaysInUse(n))
    plan.steps.push_back({WritePlan::Kind::ClearMapBit, MapWriteOf(n).storedAt});
  return plan;
}

bool ChannelMemory::MapPairAgrees(const std::array<std::uint8_t, 2>& read, int n,
                                  MapKind map) const {
  const int q = MapWriteOf(n, map).storedAt.Value() - MapByteAt(map, 0).Value();
  const UsedMap& known = *MapOf(map);
  return read[0] == known.ByteAt(q) && read[1] == known.ByteAt(q + 1);
}

MemoryStatus ChannelMemory::Run(const WritePlan& plan) {
  using Kind = WritePlan::Kind;
  using Step = WritePlan::Step;
  const int n = plan.channel;
  if (n < 1 || n > ChannelCount) return MemoryStatus::Refused;
  if (plan.Empty()) return MemoryStatus::Ok;
  // Only channel memory is ever written: a map pair within one map, a record pair of channels
  // 1 to 210 (the tone codes only where the plan may store them). Anything else is a mistake
  // of the program and nothing of the plan is sent.
  for (const Step& step : plan.steps) {
    const int a = step.storedAt.Value();
    const bool allowed =
        step.kind == Kind::ReadMapPair ||
        (step.kind == Kind::WritePair
             ? (plan.mayStoreToneCodes ? IsChannelMemoryRestore(a) : IsChannelMemoryWrite(a))
             : IsMapWrite(a));
    if (!allowed) return MemoryStatus::Refused;
  }
  if (!link_.IsOpen()) return MemoryStatus::Refused;
  for (const MapKind map : {MapKind::Used, MapKind::Filled}) {
    const bool needed = std::any_of(plan.steps.begin(), plan.steps.end(),
                                    [map](const Step& s) { return s.map == map; });
    if (!needed || MapOf(map)) continue;
    if (const MemoryStatus status = ReadMapBytes(map); status != MemoryStatus::Ok) return status;
  }

  const auto steps = static_cast<int>(plan.steps.size());
  auto isRead = [&](int i) {
    return i >= 0 && i < steps && plan.steps[static_cast<std::size_t>(i)].kind == Kind::ReadMapPair;
  };
  // The first read of the pair reads that step i belongs to.
  auto firstRead = [&](int i) {
    while (isRead(i - 1) && plan.steps[static_cast<std::size_t>(i - 1)].map ==
                                plan.steps[static_cast<std::size_t>(i)].map)
      --i;
    return i;
  };
  std::array<std::array<std::uint8_t, 2>, 2> answers{};
  std::vector<int> failures(plan.steps.size(), 0);
  int index = 0;
  while (index < steps) {
    const Step& step = plan.steps[static_cast<std::size_t>(index)];
    int failed = -1;
    LinkStatus status = LinkStatus::Ok;
    if (step.kind == Kind::ReadMapPair) {
      const int first = firstRead(index);
      const ReadResult result =
          link_.ReadEeprom(link_.Fast() ? step.storedAt.Value() : step.storedAt.Previous().Value());
      status = result.status;
      const bool last =
          !isRead(index + 1) || plan.steps[static_cast<std::size_t>(index + 1)].map != step.map;
      if (status == LinkStatus::Ok) {
        answers[static_cast<std::size_t>(index - first)] = result.bytes;
        if (last) {
          // The pair the map write stores: both bytes of the fast read, or the second bytes of
          // the two normal reads, which overlap. It must be the confirmed map's: a pair that is
          // not came from bytes on the line (an answer a command late, noise, a bit error).
          const std::array<std::uint8_t, 2> pair =
              link_.Fast() ? answers[0] : std::array<std::uint8_t, 2>{answers[0][1], answers[1][1]};
          const bool overlapAgrees = link_.Fast() || answers[0][1] == answers[1][0];
          if (!overlapAgrees || !MapPairAgrees(pair, n, step.map) || !link_.Settle())
            failed = first;
        }
      }
    } else {
      std::array<std::uint8_t, 2> data = step.data;
      if (step.kind != Kind::WritePair) {
        // The map bytes written are the confirmed map's, with the channel's bit changed.
        UsedMap after = *MapOf(step.map);
        if (step.kind == Kind::SetMapBit) {
          after.Mark(n);
        } else {
          after.Clear(n);
        }
        const int q = step.storedAt.Value() - MapByteAt(step.map, 0).Value();
        data = {after.ByteAt(q), after.ByteAt(q + 1)};
      }
      status = link_.WriteEeprom(step.storedAt.Value(), data[0], data[1]);
    }
    if (status == LinkStatus::ExtraBytes) failed = index;
    // Nothing was sent: the exchange before this one is the suspect.
    if (status == LinkStatus::StrayBefore) failed = std::max(0, index - 1);
    if (status != LinkStatus::Ok && failed < 0) return MemoryStatusOf(status);
    // A map pair is read again whole: its reads are checked together.
    if (failed >= 0 && isRead(failed)) failed = firstRead(failed);
    if (failed >= 0) {
      if (++failures[static_cast<std::size_t>(failed)] > 1) return MemoryStatus::Garbled;
      ++retries_;
      if (link_.CleanLine() != LinkStatus::Ok) return MemoryStatus::Interrupted;
      index = failed;
      continue;
    }
    if (step.kind == Kind::ClearMapBit) MapOf(step.map)->Clear(n);
    if (step.kind == Kind::SetMapBit) MapOf(step.map)->Mark(n);
    ++index;
  }
  return MemoryStatus::Ok;
}

}  // namespace kanalkit

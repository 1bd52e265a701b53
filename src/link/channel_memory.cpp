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

MemoryStatus FromLink(LinkStatus status) {
  switch (status) {
    case LinkStatus::Ok:
      return MemoryStatus::Ok;
    case LinkStatus::NoAnswer:
      return MemoryStatus::NoAnswer;
    case LinkStatus::Interrupted:
      return MemoryStatus::Interrupted;
    case LinkStatus::NotOpen:
      return MemoryStatus::Refused;
    case LinkStatus::ExtraBytes:
    case LinkStatus::StrayBefore:
      break;
  }
  return MemoryStatus::Garbled;
}

bool Suspect(LinkStatus status) {
  return status == LinkStatus::ExtraBytes || status == LinkStatus::StrayBefore;
}

}  // namespace

MapWrite MapWriteOf(int n) {
  // The last map byte is written as the second of a pair with the byte before it: written
  // first, its partner would be the byte after the map.
  const EepromAddress byte = UsedBitAt(n);
  if (byte == UsedMapByteAt(UsedMapLength - 1)) return {byte.Previous(), 1};
  return {byte, 0};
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
      if (result.status != LinkStatus::Ok) return FromLink(result.status);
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
        ended = FromLink(result.status);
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
    // A radio slower than the line was watched may still owe answers to the run's commands;
    // each comes within the time-out.
    if (link_.CleanLineOfOwedAnswers() != LinkStatus::Ok) return MemoryStatus::Interrupted;
  }
}

MemoryStatus ChannelMemory::ReadUsedMap() {
  if (!link_.IsOpen()) return MemoryStatus::Refused;
  std::array<std::uint8_t, 2 * MapPairs> bytes{};
  if (link_.Fast()) {
    // Pair i holds map bytes 2i and 2i + 1; after the last map byte comes the byte past the map.
    const MemoryStatus status =
        ReadPairs(MapPairs, [](int i) { return UsedMapByteAt(2 * i); }, bytes, {});
    if (status != MemoryStatus::Ok) return status;
  } else {
    // The map decides every later read and write: it is confirmed at once.
    for (int tries = 1;; ++tries) {
      MemoryStatus status = ReadRun(UsedMapByteAt(0), UsedMapLength, bytes, {});
      if (status != MemoryStatus::Ok) return status;  // read again whole already
      status = ConfirmReads();
      if (status == MemoryStatus::Ok) break;
      if (status != MemoryStatus::Garbled || tries == 2) return status;
    }
  }
  ChannelUsedMap map{};
  std::copy_n(bytes.begin(), UsedMapLength, map.begin());
  map_ = UsedMap(map);
  return MemoryStatus::Ok;
}

MemoryStatus ChannelMemory::ConfirmReads() {
  if (!HasUnconfirmedReads()) return MemoryStatus::Ok;
  const bool confirmed = retries_ == retriesAtConfirm_ && link_.ConfirmAnswers();
  // A signal cuts the watch short: it confirms nothing.
  if (link_.Interrupted()) return MemoryStatus::Interrupted;
  unconfirmed_ = false;
  retriesAtConfirm_ = retries_;
  if (confirmed) return MemoryStatus::Ok;
  // A radio slower than the line was watched may still owe answers; each comes within the
  // time-out.
  if (link_.CleanLineOfOwedAnswers() != LinkStatus::Ok) return MemoryStatus::Interrupted;
  return MemoryStatus::Garbled;
}

bool ChannelMemory::HasUnconfirmedReads() const {
  return !link_.Fast() && (unconfirmed_ || retries_ != retriesAtConfirm_);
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

void ChannelMemory::MapReadSteps(int n, WritePlan& plan) const {
  // Normal mode reads the pair's bytes as the second bytes of two reads, fast mode both at once.
  const MapWrite at = MapWriteOf(n);
  plan.steps.push_back({WritePlan::Kind::ReadMapPair, at.storedAt});
  if (!link_.Fast()) plan.steps.push_back({WritePlan::Kind::ReadMapPair, at.storedAt.Next()});
}

WritePlan ChannelMemory::PlanRecord(int n, const ChannelRecord& image, const ChannelRecord* held,
                                    bool whole) const {
  WritePlan plan;
  plan.channel = n;
  plan.mayStoreToneCodes = whole;
  if (n < 1 || n > ChannelCount) return plan;
  std::vector<WritePlan::Step> pairs;
  for (int k : whole ? std::span<const int>(WholeRecordPairs) : std::span<const int>(RecordPairs)) {
    const auto a = static_cast<std::size_t>(k);
    if (held != nullptr && (*held)[a] == image[a] && (*held)[a + 1] == image[a + 1]) continue;
    pairs.push_back({WritePlan::Kind::WritePair, RecordByteAt(n, k), {image[a], image[a + 1]}});
  }
  // Nothing differs: not even the map bit is touched.
  if (held != nullptr && pairs.empty()) return plan;
  const MapWrite at = MapWriteOf(n);
  MapReadSteps(n, plan);
  if (!UsedMap::AlwaysInUse(n)) plan.steps.push_back({WritePlan::Kind::ClearMapBit, at.storedAt});
  plan.steps.insert(plan.steps.end(), pairs.begin(), pairs.end());
  plan.steps.push_back({WritePlan::Kind::SetMapBit, at.storedAt});
  return plan;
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

WritePlan ChannelMemory::PlanClear(int n) const {
  WritePlan plan;
  plan.channel = n;
  if (n < 1 || n > ChannelCount) return plan;
  MapReadSteps(n, plan);
  if (!UsedMap::AlwaysInUse(n))
    plan.steps.push_back({WritePlan::Kind::ClearMapBit, MapWriteOf(n).storedAt});
  return plan;
}

// Stores d1 at S and d2 after it. Only channel memory is ever written; anything else is a
// mistake of the program and is not sent.
std::optional<LinkStatus> ChannelMemory::Write(EepromAddress storedAt,
                                               std::array<std::uint8_t, 2> data,
                                               bool mayStoreToneCodes) {
  if (!(mayStoreToneCodes ? IsChannelMemoryRestore(storedAt.Value())
                          : IsChannelMemoryWrite(storedAt.Value())))
    return std::nullopt;
  return link_.WriteEeprom(storedAt.Value(), data[0], data[1]);
}

bool ChannelMemory::MapPairAgrees(const std::array<std::uint8_t, 2>& read,
                                  const WritePlan& plan) const {
  const int q = MapWriteOf(plan.channel).storedAt.Value() - UsedMapByteAt(0).Value();
  return read[0] == map_->ByteAt(q) && read[1] == map_->ByteAt(q + 1);
}

MemoryStatus ChannelMemory::Run(const WritePlan& plan) {
  using Kind = WritePlan::Kind;
  const int n = plan.channel;
  if (n < 1 || n > ChannelCount) return MemoryStatus::Refused;
  if (plan.Empty()) return MemoryStatus::Ok;
  for (const WritePlan::Step& step : plan.steps) {
    if (step.kind == Kind::ReadMapPair) continue;
    if (!(plan.mayStoreToneCodes ? IsChannelMemoryRestore(step.storedAt.Value())
                                 : IsChannelMemoryWrite(step.storedAt.Value())))
      return MemoryStatus::Refused;
  }
  if (!link_.IsOpen()) return MemoryStatus::Refused;
  if (!map_) {
    if (const MemoryStatus status = ReadUsedMap(); status != MemoryStatus::Ok) return status;
  }

  const MapWrite at = MapWriteOf(n);
  const int q = at.storedAt.Value() - UsedMapByteAt(0).Value();
  int reads = 0;
  while (reads < plan.Cost() &&
         plan.steps[static_cast<std::size_t>(reads)].kind == Kind::ReadMapPair)
    ++reads;
  std::array<std::array<std::uint8_t, 2>, 2> answers{};
  std::vector<int> failures(plan.steps.size(), 0);
  std::size_t index = 0;
  while (index < plan.steps.size()) {
    const WritePlan::Step& step = plan.steps[index];
    int failed = -1;
    LinkStatus status = LinkStatus::Ok;
    if (step.kind == Kind::ReadMapPair) {
      const ReadResult result =
          link_.ReadEeprom(link_.Fast() ? step.storedAt.Value() : step.storedAt.Previous().Value());
      status = result.status;
      if (status == LinkStatus::Ok) {
        answers[index] = result.bytes;
        if (static_cast<int>(index) == reads - 1) {
          // The pair the map write stores: both bytes of the fast read, or the second bytes of
          // the two normal reads, which overlap. It must be the confirmed map's: a pair that is
          // not came from bytes on the line (an answer a command late, noise, a bit error).
          const std::array<std::uint8_t, 2> pair =
              link_.Fast() ? answers[0] : std::array<std::uint8_t, 2>{answers[0][1], answers[1][1]};
          const bool overlapAgrees = link_.Fast() || answers[0][1] == answers[1][0];
          if (!overlapAgrees || !MapPairAgrees(pair, plan) || !link_.Settle()) failed = 0;
        }
      }
    } else {
      std::array<std::uint8_t, 2> data = step.data;
      if (step.kind != Kind::WritePair) {
        UsedMap after = *map_;
        if (step.kind == Kind::SetMapBit) {
          after.Mark(n);
        } else {
          after.Clear(n);
        }
        data = {after.ByteAt(q), after.ByteAt(q + 1)};
      }
      const std::optional<LinkStatus> sent = Write(step.storedAt, data, plan.mayStoreToneCodes);
      if (!sent) return MemoryStatus::Refused;
      status = *sent;
    }
    if (status == LinkStatus::ExtraBytes) failed = static_cast<int>(index);
    // Nothing was sent: the exchange before this one is the suspect.
    if (status == LinkStatus::StrayBefore) failed = std::max(0, static_cast<int>(index) - 1);
    if (status != LinkStatus::Ok && failed < 0) return FromLink(status);
    // The map pair is read again whole: its two reads are checked together.
    if (failed >= 0 && failed < reads) failed = 0;
    if (failed >= 0) {
      if (++failures[static_cast<std::size_t>(failed)] > 1) return MemoryStatus::Garbled;
      ++retries_;
      if (link_.CleanLine() != LinkStatus::Ok) return MemoryStatus::Interrupted;
      index = static_cast<std::size_t>(failed);
      continue;
    }
    if (step.kind == Kind::ClearMapBit) map_->Clear(n);
    if (step.kind == Kind::SetMapBit) map_->Mark(n);
    ++index;
  }
  return MemoryStatus::Ok;
}

}  // namespace kanalkit

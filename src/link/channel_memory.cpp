#include "link/channel_memory.h"

#include <span>
#include <vector>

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
static_assert(RecordLength / 2 + FastCheckReads <= RecordLength &&
              MapPairs + FastCheckReads <= RecordLength);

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

WriteStatus WriteStatusOf(MemoryStatus status) {
  switch (status) {
    case MemoryStatus::Ok:
      return WriteStatus::Ok;
    case MemoryStatus::NoAnswer:
      return WriteStatus::NoAnswer;
    case MemoryStatus::Garbled:
      return WriteStatus::Garbled;
    case MemoryStatus::Interrupted:
      return WriteStatus::Interrupted;
    case MemoryStatus::Stopped:  // a write has no caller's check that could stop it
    case MemoryStatus::Refused:
      break;
  }
  return WriteStatus::Refused;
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

// The radio answers a read with the byte stored at the address sent and the one after it.
// Normal mode keeps the second: the byte stored at S is read with S's previous address.
ReadResult ChannelMemory::ReadSecond(EepromAddress storedAt) {
  return link_.ReadEeprom(storedAt.Previous().Value());
}

// Fast mode keeps both: the bytes stored at S and after it are read with S.
ReadResult ChannelMemory::ReadBoth(EepromAddress storedAt) {
  return link_.ReadEeprom(storedAt.Value());
}

// Stores d1 at S and d2 after it. Only channel memory is ever written; anything else is a
// mistake of the program and is not sent.
std::optional<ReadResult> ChannelMemory::Write(EepromAddress storedAt, std::uint8_t d1,
                                               std::uint8_t d2, bool whole) {
  if (!(whole ? IsChannelMemoryRestore(storedAt.Value()) : IsChannelMemoryWrite(storedAt.Value())))
    return std::nullopt;
  map_.reset();
  ReadResult result;
  result.status = link_.WriteEeprom(storedAt.Value(), d1, d2);
  return result;
}

MemoryStatus ChannelMemory::Run(int steps, const Send& send, int overlappingReads,
                                const AfterExchange& after) {
  std::array<int, RecordLength> failures{};
  int step = 0;
  while (step < steps) {
    const std::optional<ReadResult> sent = send(step);
    if (!sent) return MemoryStatus::Refused;
    const ReadResult& result = *sent;
    int failed = -1;
    switch (result.status) {
      case LinkStatus::Ok:
        results_[static_cast<std::size_t>(step)] = result.bytes;
        // The read before this one carried the same byte as its second.
        if (step > 0 && step < overlappingReads &&
            results_[static_cast<std::size_t>(step - 1)][1] != result.bytes[0]) {
          failed = step;
        } else if (step == steps - 1 && !link_.Settle()) {
          failed = step;
        }
        break;
      case LinkStatus::ExtraBytes:
        failed = step;
        break;
      case LinkStatus::StrayBefore:
        // Nothing was sent: the exchange before this one is the suspect.
        failed = step > 0 ? step - 1 : 0;
        break;
      default:
        return FromLink(result.status);
    }
    if (failed >= 0) {
      if (++failures[static_cast<std::size_t>(failed)] > 1) return MemoryStatus::Garbled;
      ++retries_;
      if (link_.CleanLine() != LinkStatus::Ok) return MemoryStatus::Interrupted;
      step = failed;
      continue;
    }
    if (after && !after(steps - step - 1)) return MemoryStatus::Stopped;
    ++step;
  }
  return MemoryStatus::Ok;
}

MemoryStatus ChannelMemory::ReadUsedMapByte(int q, std::uint8_t& byte) {
  if (q < 0 || q >= UsedMapLength) return MemoryStatus::Refused;
  if (!link_.Fast()) {
    const MemoryStatus status = Run(
        1, [&](int) { return ReadSecond(UsedMapByteAt(q)); }, 0);
    if (status == MemoryStatus::Ok) byte = results_[0][1];
    return status;
  }
  if (!link_.IsOpen()) return MemoryStatus::Refused;
  if (!map_) {
    // Pair i holds map bytes 2i and 2i + 1; after the last map byte comes the byte past the map.
    const MemoryStatus status =
        ReadPairsChecked(MapPairs, [](int i) { return UsedMapByteAt(2 * i); }, {});
    if (status != MemoryStatus::Ok) return status;
    map_.emplace();
    for (std::size_t i = 0; i < map_->size(); ++i) (*map_)[i] = results_[i / 2][i % 2];
  }
  byte = (*map_)[static_cast<std::size_t>(q)];
  return MemoryStatus::Ok;
}

MemoryStatus ChannelMemory::ReadUsedMap(ChannelUsedMap& map) {
  ChannelUsedMap read{};
  if (link_.Fast()) {
    for (int q = 0; q < UsedMapLength; ++q) {
      const MemoryStatus status = ReadUsedMapByte(q, read[static_cast<std::size_t>(q)]);
      if (status != MemoryStatus::Ok) return status;
    }
  } else {
    const MemoryStatus status = Run(
        UsedMapLength, [&](int q) { return ReadSecond(UsedMapByteAt(q)); }, UsedMapLength);
    if (status != MemoryStatus::Ok) return status;
    for (std::size_t q = 0; q < UsedMapLength; ++q) read[q] = results_[q][1];
  }
  map = read;
  return MemoryStatus::Ok;
}

MemoryStatus ChannelMemory::ReadPairsChecked(int pairs, const PairAt& pairAt,
                                             const AfterExchange& after) {
  const int steps = pairs + FastCheckReads;
  const int last = pairs - 1;
  // Passed, failed a check (worth one more try), or ended by the link or the caller.
  enum class Try { Passed, Suspect, Ended };
  MemoryStatus ended = MemoryStatus::Ok;
  auto attempt = [&]() {
    int other = 0;  // the pair the second check read asks for again
    for (int step = 0; step < steps; ++step) {
      int pair = step;
      if (step == pairs) pair = last;
      if (step == pairs + 1) {
        // The first pair that held other bytes than the last; when all held the same, any.
        while (other < last && results_[static_cast<std::size_t>(other)] ==
                                   results_[static_cast<std::size_t>(last)]) {
          ++other;
        }
        if (other == last) other = 0;
        pair = other;
      }
      const ReadResult result = ReadBoth(pairAt(pair));
      if (result.status == LinkStatus::ExtraBytes || result.status == LinkStatus::StrayBefore)
        return Try::Suspect;
      if (result.status != LinkStatus::Ok) {
        ended = FromLink(result.status);
        return Try::Ended;
      }
      if (step < pairs) {
        results_[static_cast<std::size_t>(step)] = result.bytes;
      } else if (result.bytes != results_[static_cast<std::size_t>(pair)]) {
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
    if (link_.CleanLine(ReplyTimeout + link_.Guard()) != LinkStatus::Ok)
      return MemoryStatus::Interrupted;
  }
}

MemoryStatus ChannelMemory::ReadChannel(int n, ChannelRecord& record, const AfterExchange& after) {
  if (n < 1 || n > ChannelCount) return MemoryStatus::Refused;
  if (link_.Fast()) {
    const MemoryStatus status = ReadPairsChecked(
        RecordLength / 2, [n](int pair) { return RecordByteAt(n, 2 * pair); }, after);
    if (status != MemoryStatus::Ok) return status;
    for (std::size_t i = 0; i < RecordLength / 2; ++i) {
      record[2 * i] = results_[i][0];
      record[2 * i + 1] = results_[i][1];
    }
    return status;
  }
  const MemoryStatus status = Run(
      RecordLength, [&](int step) { return ReadSecond(RecordByteAt(n, step)); }, RecordLength,
      after);
  if (status != MemoryStatus::Ok) return status;
  for (std::size_t i = 0; i < RecordLength; ++i) record[i] = results_[i][1];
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
  const int bytes = static_cast<int>(BytesToRead(wanted, known).count());
  if (!link_.Fast()) return bytes;
  return bytes == 0 ? 0 : bytes / 2 + FastCheckReads;
}

MemoryStatus ChannelMemory::ReadRecordBytes(int n, RecordBytes wanted, ChannelRecord& record,
                                            RecordBytes& known) {
  if (n < 1 || n > ChannelCount) return MemoryStatus::Refused;
  const RecordBytes toRead = BytesToRead(wanted, known);
  ChannelRecord read = record;
  if (link_.Fast()) {
    // All pairs at once, with the fast mode's cross-check after them.
    std::vector<int> pairs;
    for (int k = 0; k < RecordLength; k += 2) {
      if (toRead[static_cast<std::size_t>(k)]) pairs.push_back(k);
    }
    if (pairs.empty()) return MemoryStatus::Ok;
    if (!link_.IsOpen()) return MemoryStatus::Refused;
    const MemoryStatus status = ReadPairsChecked(
        static_cast<int>(pairs.size()),
        [&](int i) { return RecordByteAt(n, pairs[static_cast<std::size_t>(i)]); }, {});
    if (status != MemoryStatus::Ok) return status;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      read[static_cast<std::size_t>(pairs[i])] = results_[i][0];
      read[static_cast<std::size_t>(pairs[i] + 1)] = results_[i][1];
    }
  } else {
    // Each run of consecutive bytes is one operation whose overlapping answers are compared.
    for (int first = 0; first < RecordLength; ++first) {
      if (!toRead[static_cast<std::size_t>(first)]) continue;
      int count = 0;
      while (first + count < RecordLength && toRead[static_cast<std::size_t>(first + count)])
        ++count;
      const MemoryStatus status = Run(
          count, [&](int i) { return ReadSecond(RecordByteAt(n, first + i)); }, count);
      if (status != MemoryStatus::Ok) return status;
      for (int i = 0; i < count; ++i)
        read[static_cast<std::size_t>(first + i)] = results_[static_cast<std::size_t>(i)][1];
      first += count - 1;
    }
  }
  record = read;
  known |= toRead;
  return MemoryStatus::Ok;
}

WriteStatus ChannelMemory::WriteChannel(int n, const ChannelRecord& image) {
  return WriteWithMap(n, &image, nullptr, nullptr, false);
}

WriteStatus ChannelMemory::WriteChannelChanges(int n, const ChannelRecord& held,
                                               const ChannelRecord& image) {
  if (WriteChangesCost(n, held, image) == 0) {
    return n < 1 || n > ChannelCount ? WriteStatus::Refused : WriteStatus::Ok;
  }
  return WriteWithMap(n, &image, &held, nullptr, false);
}

WriteStatus ChannelMemory::ClearChannel(int n, bool* wasInUse) {
  return WriteWithMap(n, nullptr, nullptr, wasInUse, false);
}

WriteStatus ChannelMemory::RestoreChannel(int n, const ChannelRecord& record) {
  return WriteWithMap(n, &record, nullptr, nullptr, true);
}

WriteStatus ChannelMemory::WriteWithMap(int n, const ChannelRecord* image,
                                        const ChannelRecord* held, bool* wasInUse, bool whole) {
  if (n < 1 || n > ChannelCount) return WriteStatus::Refused;
  const MapWrite map = MapWriteOf(n);
  const int bit = 1 << ChannelUsedLocation(n).bit;
  const int reads = link_.Fast() ? 1 : 2;
  // The steps: the reads of the map pair, the clearing map write (never for channel 1), the
  // record pairs, the setting map write.
  enum class Kind { Read, Cleared, Record, Set };
  struct Step {
    Kind kind;
    EepromAddress storedAt;
    int k = 0;  // Record: the first record byte of the pair
  };
  std::vector<Step> plan;
  plan.push_back({Kind::Read, map.storedAt});
  if (!link_.Fast()) plan.push_back({Kind::Read, map.storedAt.Next()});
  if (n != 1) plan.push_back({Kind::Cleared, map.storedAt});
  if (image != nullptr) {
    for (int k :
         whole ? std::span<const int>(WholeRecordPairs) : std::span<const int>(RecordPairs)) {
      const auto a = static_cast<std::size_t>(k);
      if (held != nullptr && (*held)[a] == (*image)[a] && (*held)[a + 1] == (*image)[a + 1])
        continue;
      plan.push_back({Kind::Record, RecordByteAt(n, k), k});
    }
    plan.push_back({Kind::Set, map.storedAt});
  }
  for (const Step& step : plan) {
    if (step.kind != Kind::Read && !(whole ? IsChannelMemoryRestore(step.storedAt.Value())
                                           : IsChannelMemoryWrite(step.storedAt.Value())))
      return WriteStatus::Refused;
  }
  if (!link_.IsOpen()) return WriteStatus::Refused;

  // The two map bytes the write stores, from the reads that passed; a read yields the byte
  // after its address, fast mode takes both.
  auto readPair = [&] {
    return link_.Fast() ? results_[0] : std::array<std::uint8_t, 2>{results_[0][1], results_[1][1]};
  };
  auto mapPair = [&](bool set) {
    std::array<std::uint8_t, 2> bytes = readPair();
    std::uint8_t& byte = bytes[static_cast<std::size_t>(map.bitByte)];
    byte = static_cast<std::uint8_t>(set ? (byte | bit) : (byte & ~bit));
    return bytes;
  };
  // A pair read that disagrees with the known map came from bytes on the line, not from the
  // radio (an answer one command late or noise): nothing is written from it.
  auto agreesWithMap = [&] {
    if (knownMap_ == nullptr) return true;
    const auto q = static_cast<std::size_t>(map.storedAt.Value() - UsedMapByteAt(0).Value());
    const std::array<std::uint8_t, 2> bytes = readPair();
    for (std::size_t i = 0; i < 2; ++i) {
      const int mask = i == static_cast<std::size_t>(map.bitByte) ? ~bit : 0xFF;
      if (((bytes[i] ^ (*knownMap_)[q + i]) & mask) != 0) return false;
    }
    return true;
  };
  const int firstWrite = reads;
  // Each step keeps its answer in its own slot: the map reads stay in the first slots.
  const WriteStatus status = WriteStatusOf(Run(
      static_cast<int>(plan.size()),
      [&](int index) -> std::optional<ReadResult> {
        const Step& step = plan[static_cast<std::size_t>(index)];
        // Not sent: the read before it is the suspect (LinkStatus::StrayBefore).
        if (index == firstWrite && !agreesWithMap()) return ReadResult{LinkStatus::StrayBefore, {}};
        switch (step.kind) {
          case Kind::Read:
            return link_.Fast() ? ReadBoth(step.storedAt) : ReadSecond(step.storedAt);
          case Kind::Record: {
            const std::size_t k = static_cast<std::size_t>(step.k);
            return Write(step.storedAt, (*image)[k], (*image)[k + 1], whole);
          }
          case Kind::Cleared:
          case Kind::Set:
            break;
        }
        const auto bytes = mapPair(step.kind == Kind::Set);
        return Write(step.storedAt, bytes[0], bytes[1]);
      },
      reads));
  if (status == WriteStatus::Ok && wasInUse != nullptr)
    *wasInUse = (readPair()[static_cast<std::size_t>(map.bitByte)] & bit) != 0;
  return status;
}

int ChannelMemory::RecordReadCost() const {
  return link_.Fast() ? RecordLength / 2 + FastCheckReads : RecordLength;
}

int ChannelMemory::MapReadCost() const {
  return link_.Fast() ? MapPairs + FastCheckReads : UsedMapLength;
}

int ChannelMemory::ClearCost(int n) const {
  const int reads = link_.Fast() ? 1 : 2;
  return reads + (n != 1 ? 1 : 0);
}

int ChannelMemory::RestoreCost(int n) const {
  return ClearCost(n) + static_cast<int>(WholeRecordPairs.size()) + 1;
}

int ChannelMemory::WriteCost(int n) const {
  return ClearCost(n) + static_cast<int>(RecordPairs.size()) + 1;
}

int ChannelMemory::WriteChangesCost(int n, const ChannelRecord& held,
                                    const ChannelRecord& image) const {
  int pairs = 0;
  for (int k : RecordPairs) {
    const auto a = static_cast<std::size_t>(k);
    pairs += held[a] != image[a] || held[a + 1] != image[a + 1];
  }
  return pairs == 0 ? 0 : ClearCost(n) + pairs + 1;
}

}  // namespace kanalkit

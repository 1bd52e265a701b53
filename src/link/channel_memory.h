// The radio's channel memory as the transfers see it: the used map, a channel's record, and the
// write of a channel with its map bit, each in channel terms and each returning an outcome.
// The one place that knows which address is sent to reach which byte, how fast mode pairs its
// reads, how the last map byte is written, which addresses may be written at all, and how
// answers are confirmed against each other before anything is kept: every byte it hands out
// was seen alike in two answers, and every map byte it writes is the confirmed map's.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "codec/channel_area.h"
#include "codec/record_keeping.h"
#include "codec/record_layout.h"
#include "codec/used_map.h"
#include "link/cat_link.h"

namespace kanalkit {

// How a read or a write of channel memory ended. A write is never stopped halfway by the
// caller: only a read with a caller's check (AfterExchange) ends Stopped.
enum class MemoryStatus {
  Ok,
  NoAnswer,     // the radio did not answer in time
  Garbled,      // answers failed their checks twice: the line is not to be trusted
  Interrupted,  // a termination signal
  Stopped,      // the caller's check after an exchange asked to stop
  // A guard that must never fire: a read or a store outside channel memory, a channel number
  // out of range or a closed link. Nothing was sent.
  Refused,
};

// How an exchange ends the read or write of channel memory it belongs to, when it is not sent
// again: a suspect answer (a byte too many, a byte before the command) is an untrusted line.
constexpr MemoryStatus MemoryStatusOf(LinkStatus status) {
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

// The two maps with a bit for each channel: used (shown on the radio) and filled (the slot holds
// a valid record). Both are stored alike, 27 bytes each, the filled map right after the used.
enum class MapKind { Used, Filled };

// The exchanges of one channel's write, planned before anything is sent: the used map pair's
// reads, the clearing map write (never for channel 1), the record pairs, for a slot newly
// filled the filled map pair's reads and its setting write, the setting used map write. Its
// cost is its size.
struct WritePlan {
  enum class Kind { ReadMapPair, ClearMapBit, WritePair, SetMapBit };
  struct Step {
    Kind kind;
    EepromAddress storedAt;
    std::array<std::uint8_t, 2> data{};  // WritePair: the two bytes
    MapKind map = MapKind::Used;         // the map steps: which map
  };
  int channel = 0;
  // The record pairs may store the tone codes (bytes 6 to 11): a restore's record written as
  // read, or a record the send writes whole.
  bool mayStoreToneCodes = false;
  std::vector<Step> steps;

  int Cost() const { return static_cast<int>(steps.size()); }
  // Nothing to write at all: the radio holds what was asked.
  bool Empty() const { return steps.empty(); }
};

class ChannelMemory {
 public:
  explicit ChannelMemory(CatLink& link) : link_(link) {}

  // The whole used map, read once with every byte confirmed, and kept up to date with every
  // write from then on; the writes read it themselves when it is not known yet.
  MemoryStatus ReadUsedMap();
  // The map as read and written so far; none until ReadUsedMap passed.
  const std::optional<UsedMap>& Map() const { return map_; }
  // The same for the filled map, which a send that writes a record into a slot never filled
  // needs: the slot is then marked filled.
  MemoryStatus ReadFilledMap();
  const std::optional<UsedMap>& FilledMap() const { return filled_; }

  // Called after every exchange of a record read that passed, with the exchanges still to
  // come; returning false stops the read (MemoryStatus::Stopped).
  using AfterExchange = std::function<bool(int exchangesLeft)>;
  // The 28 bytes of channel n's record, each seen alike in two answers.
  MemoryStatus ReadChannel(int n, ChannelRecord& record, const AfterExchange& after = {});

  // The bytes of channel n's record that wanted names and known does not, into record, with
  // the same checks as ReadChannel; fast mode reads the whole pair of each. On success known
  // gains every byte read; on failure record and known stay as they were.
  MemoryStatus ReadRecordBytes(int n, RecordBytes wanted, ChannelRecord& record,
                               RecordBytes& known);

  // Before something made from the reads since the last confirmation is written or kept for
  // good. Normal mode: overlapping answers cannot tell a run of answers each one command late
  // from the radio's own (CatLink::ConfirmAnswers), and an exchange sent again since may have
  // been the first sign of such a run. Garbled: those reads are not to be trusted; the line
  // was cleaned, and they may be made once more. Fast mode: its pair checks confirm each run.
  MemoryStatus ConfirmReads();
  // Normal mode: reads were made since the last confirmation (or one was sent again), so what
  // they gave may still be wrong.
  bool HasUnconfirmedReads() const;
  // Normal mode: an operation was read again since the last confirmation; the next one fails.
  bool RetriedSinceConfirmed() const { return !link_.Fast() && readRetries_ != retriesAtConfirm_; }

  WritePlan PlanWrite(int n, const ChannelRecord& image) const;  // all bytes but the tone codes
  // Only the pairs in which image differs from held; an empty plan when none does.
  WritePlan PlanChanges(int n, const ChannelRecord& held, const ChannelRecord& image) const;
  // Marks channel n empty; its record bytes stay. Channel 1 stays in use: only its map reads.
  WritePlan PlanClear(int n) const;
  // Every one of the 28 record bytes, the tone codes included: a record exactly as read; a
  // slot the filled map (when known) shows never filled is marked filled.
  WritePlan PlanRestore(int n, const ChannelRecord& record) const;
  // What the send's rule decided for channel n (AfterSend): the pairs it writes of the record,
  // the used bit, and the filled bit of a slot newly filled. Empty when nothing changes.
  WritePlan PlanSend(int n, const ChannelAfterSend& after) const;
  // The map pair is read and must be the confirmed map's (or it is read again once); the map
  // bytes written are the confirmed map's with the channel's bit cleared or set.
  MemoryStatus Run(const WritePlan& plan);

  MemoryStatus WriteChannel(int n, const ChannelRecord& image) { return Run(PlanWrite(n, image)); }
  MemoryStatus ClearChannel(int n) { return Run(PlanClear(n)); }
  MemoryStatus RestoreChannel(int n, const ChannelRecord& record) {
    return Run(PlanRestore(n, record));
  }

  // What the progress estimate needs: exchanges of one record read, of the whole map, and of
  // ReadRecordBytes with these arguments.
  int RecordReadCost() const;
  int MapReadCost() const;
  int ReadRecordBytesCost(RecordBytes wanted, RecordBytes known) const;
  // The exchanges of a send's decision for channel n (AfterSend, the reads it asks for, then
  // PlanSend) where the radio holds held.record in every byte the rule reads; writing every
  // row, a clear row clears whether the channel is in use or not.
  int SendCost(int n, HeldChannel held, std::span<const ChannelRowEffect> rows,
               Keeping keeping) const;

  // The whole-radio backup and the image restore (channel_memory_area.cpp).
  // The out.size() bytes stored from first on, each seen alike in two answers: normal mode in
  // runs of overlapping reads (ReadRun), fast mode the pairs at the even addresses around them
  // (ReadPairs). Only bytes of the clone range (0x0004, 0x0005, 0x0068 to 0x1D9E) are asked for.
  // out is set only when all passed; normal mode's reads wait for ConfirmReads as any.
  MemoryStatus ReadRange(int first, std::span<std::uint8_t> out, const AfterExchange& after = {});
  int ReadRangeCost(int first, int count) const;
  // The bytes of one run of ReadRange: a longer range costs what its runs cost apart.
  int RangeRunBytes() const;
  // Channel n made as image holds it (PlanChannelAs), where radio holds what the radio holds,
  // read and confirmed: the map bytes written are radio's, which follows each write that
  // passed. Only channel memory is written.
  MemoryStatus WriteChannelAs(int n, ChannelArea& radio, const ChannelArea& image);
  int WriteChannelAsCost(int n, const ChannelArea& radio, const ChannelArea& image) const;

  // Operations read again so far because an answer failed a check.
  long Retries() const { return retries_; }

 private:
  // Normal mode: the bytes stored from first on, each the second byte of one read and the
  // first of the next; a last read confirms the last byte. A run that fails any check is read
  // again whole, once, from a clean line; a second failure ends with Garbled.
  MemoryStatus ReadRun(EepromAddress first, int count, std::span<std::uint8_t> out,
                       const AfterExchange& after);
  // Fast mode: the pairs stored at pairAt(0) to pairAt(pairs - 1), both bytes of each read,
  // every pair read twice, then the cross-check (FastCheckReads more reads). Consecutive pair
  // reads share no byte, so a whole answer taken from noise would shift every later one unseen
  // by the second reading: the check reads the last pair again, then a pair that held other
  // bytes. On a shifted line the second of them gets the first one's answer, which cannot
  // match; on a true line both match. A run that fails any check is read again whole, once,
  // after the line was quiet as long as an answer may take; a second failure ends with Garbled.
  using PairAt = std::function<EepromAddress(int pair)>;
  MemoryStatus ReadPairs(int pairs, const PairAt& pairAt, std::span<std::uint8_t> out,
                         const AfterExchange& after);
  // A map pair as read, compared with the confirmed map.
  bool MapPairAgrees(const std::array<std::uint8_t, 2>& read, int n, MapKind map) const;
  std::optional<UsedMap>& MapOf(MapKind map) { return map == MapKind::Used ? map_ : filled_; }
  const std::optional<UsedMap>& MapOf(MapKind map) const {
    return map == MapKind::Used ? map_ : filled_;
  }
  MemoryStatus ReadMapBytes(MapKind map);
  WritePlan PlanRecord(int n, const ChannelRecord& image, const ChannelRecord* held,
                       bool whole) const;
  // The record pairs at the bytes written, inside the map steps; filled: the slot is marked.
  WritePlan PlanPairs(int n, const ChannelRecord& image, RecordBytes written, bool whole,
                      bool markFilled) const;
  // The bytes ReadRecordBytes sends for: each wanted byte not known, in fast mode its pair.
  RecordBytes BytesToRead(RecordBytes wanted, RecordBytes known) const;
  void MapReadSteps(int n, MapKind map, WritePlan& plan) const;
  // Stores d1 at S and d2 after it, both bytes in one part of the channel area (either map or
  // one record); anything else is not sent.
  std::optional<LinkStatus> WriteArea(EepromAddress storedAt, std::array<std::uint8_t, 2> data);

  CatLink& link_;
  long retries_ = 0;
  std::optional<UsedMap> map_;
  std::optional<UsedMap> filled_;
  // Normal mode: reads since the last confirmation, and the read runs read again (a write's
  // exchange sent again says nothing of reads confirmed before it) so far and at it.
  bool unconfirmed_ = false;
  long readRetries_ = 0;
  long retriesAtConfirm_ = 0;
};

// Where the map pair of channel n is stored: the first of its two bytes, and which of them
// holds the channel's bit. Both bytes of every map write are map bytes.
struct MapWrite {
  EepromAddress storedAt;
  int bitByte;  // 0: the first data byte, 1: the second
};
MapWrite MapWriteOf(int n, MapKind map = MapKind::Used);
// Both bytes of a map write lie in one map.
bool IsMapWrite(int address);

// A write command stores two bytes, at its address and the one after: both must be bytes the
// upload may change (the channel-used map and the record bytes of channels 1 to 210).
bool IsChannelMemoryWrite(int address);
// The same for a restore, whose writes may also store the tone codes (record bytes 6 to 11).
bool IsChannelMemoryRestore(int address);
// The same for the image restore: both bytes in the used map, both in the filled map, or both
// in one record of channels 1 to 210.
bool IsChannelAreaWrite(int address);
// Where the pair with byte q (0 to 26) of the used map (AreaUsedMap) or the filled map
// (AreaFilledMap) is stored: the last byte is written as the second of a pair.
int MapPairAt(int map, int q);

}  // namespace kanalkit

// The radio's channel memory as the transfers see it: the used map, a channel's record, and the
// write of a channel with its map bit, each in channel terms and each returning an outcome.
// The one place that knows which address is sent to reach which byte, how fast mode pairs its
// reads, how the last map byte is written, which addresses may be written at all, and how
// answers are checked against each other before anything is kept.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "codec/channel_area.h"
#include "codec/record_keeping.h"
#include "codec/record_layout.h"
#include "link/cat_link.h"

namespace kanalkit {

enum class MemoryStatus {
  Ok,
  NoAnswer,     // the radio did not answer in time
  Garbled,      // an exchange failed its checks twice: the line is not to be trusted
  Interrupted,  // a termination signal
  Stopped,      // the caller's check after an exchange asked to stop
  // A guard that must never fire: a write outside channel memory, a channel number out of
  // range or a closed link. Nothing was sent.
  Refused,
};

// How a write of channel memory ended; a write is never stopped halfway by the caller.
enum class WriteStatus {
  Ok,
  NoAnswer,     // the radio did not answer in time
  Garbled,      // an exchange failed its checks twice: the line is not to be trusted
  Interrupted,  // a termination signal
  // A guard that must never fire: a store outside channel memory, a channel number out of
  // range or a closed link. Nothing was sent.
  Refused,
};

class ChannelMemory {
 public:
  explicit ChannelMemory(CatLink& link) : link_(link) {}

  // Map byte q (0 to 26) of the channel-used map. Fast mode reads the whole map at the first
  // call, two map bytes a read and cross-checked, and answers from it until a write. byte is
  // set only when the read passed.
  MemoryStatus ReadUsedMapByte(int q, std::uint8_t& byte);
  // The whole map; normal mode reads it as one run whose overlapping answers are compared.
  // map is set only when the read passed.
  MemoryStatus ReadUsedMap(ChannelUsedMap& map);
  // The used map as the caller knows the radio holds it (read and checked, and kept up to date
  // with its writes), or none: the map pair read before each map write must agree with it,
  // but for the bit of the channel written, or the pair is read again once.
  void KnowMap(const ChannelUsedMap* map) { knownMap_ = map; }

  // Called after every exchange of a record read that passed, with the exchanges still to
  // come; returning false stops the read (MemoryStatus::Stopped).
  using AfterExchange = std::function<bool(int exchangesLeft)>;
  // The 28 bytes of channel n's record, only from answers that passed their checks.
  MemoryStatus ReadChannel(int n, ChannelRecord& record, const AfterExchange& after = {});

  // The bytes of channel n's record that wanted names and known does not, into record, with
  // the same checks as ReadChannel; fast mode reads the whole pair of each. On success known
  // gains every byte read; on failure record and known stay as they were.
  MemoryStatus ReadRecordBytes(int n, RecordBytes wanted, ChannelRecord& record,
                               RecordBytes& known);

  // Marks channel n empty, writes the record (bytes 6 to 11 never) and marks it in use again.
  // Channel 1 is never marked empty, not even for a moment.
  WriteStatus WriteChannel(int n, const ChannelRecord& image);
  // The same for a channel whose record is held: only the pairs in which image differs from
  // it are written, and nothing at all, the map bit included, when none does.
  WriteStatus WriteChannelChanges(int n, const ChannelRecord& held, const ChannelRecord& image);
  // Marks channel n empty; its record bytes stay as they are. Channel 1 stays in use.
  // wasInUse, when given, tells from the map read whether the channel was marked in use.
  WriteStatus ClearChannel(int n, bool* wasInUse = nullptr);
  // As WriteChannel, but every one of the 28 record bytes, the tone codes included: the
  // restore of a record exactly as a readout read it.
  WriteStatus RestoreChannel(int n, const ChannelRecord& record);

  // What the progress estimate needs: exchanges of one record read, of the whole map, and of
  // each write (the map reads included).
  int RecordReadCost() const;
  int MapReadCost() const;
  int WriteCost(int n) const;
  int ClearCost(int n) const;
  // Exchanges of ReadRecordBytes and of WriteChannelChanges with these arguments.
  int ReadRecordBytesCost(RecordBytes wanted, RecordBytes known) const;
  int WriteChangesCost(int n, const ChannelRecord& held, const ChannelRecord& image) const;
  int RestoreCost(int n) const;

  // The whole-radio backup and the image restore (channel_memory_area.cpp).
  // The out.size() bytes stored from first on, each confirmed by two answers: normal mode
  // reads them in runs of overlapping reads with one read beyond each run, fast mode reads the
  // pairs at the even addresses around them, each run cross-checked. Only bytes of the clone
  // range (0x0004, 0x0005, 0x0068 to 0x1D9E) are asked for. out is set only when all passed.
  MemoryStatus ReadRange(int first, std::span<std::uint8_t> out, const AfterExchange& after = {});
  int ReadRangeCost(int first, int count) const;
  // The bytes of one run of ReadRange: a longer range costs the same as its runs apart.
  int RangeRunBytes() const;
  // Channel n made as image holds it (PlanChannelAs), where radio holds what the radio holds,
  // read and confirmed; radio follows each write that passed. Only channel memory is written.
  WriteStatus WriteChannelAs(int n, ChannelArea& radio, const ChannelArea& image);
  int WriteChannelAsCost(int n, const ChannelArea& radio, const ChannelArea& image) const;

  // Exchanges sent again so far because they failed a check: one may be the first sign that
  // answers have come a command late for a while (CatLink::ConfirmAnswers).
  long Retries() const { return retries_; }

 private:
  // One exchange of an operation; its answer bytes are kept in results_. No result: the
  // exchange was refused and not sent, it would have stored outside channel memory.
  using Send = std::function<std::optional<ReadResult>(int step)>;
  // Runs the steps in order. An exchange that fails its checks (a byte beyond its answer, bytes
  // before the next command, an overlapping read that disagrees) is sent again once after the
  // line was cleaned; a second failure ends with Garbled.
  // The first overlappingReads steps are reads of consecutive addresses (normal mode): the
  // second answer byte of one is the first of the next, and the two must agree.
  MemoryStatus Run(int steps, const Send& send, int overlappingReads,
                   const AfterExchange& after = {});
  // Fast mode: the pairs stored at pairAt(0) to pairAt(pairs - 1), both bytes of each read,
  // then the cross-check (FastCheckReads more reads); the pairs land in results_. Consecutive
  // pair reads share no byte, so a whole answer taken from noise would shift every later one
  // unseen: the check reads the last pair again, then a pair that held other bytes. On a
  // shifted line the second of them gets the first one's answer, which cannot match; on a
  // true line both match. A run that fails any check is read again whole, once, after the
  // line was quiet as long as an answer may take; a second failure ends with Garbled.
  using PairAt = std::function<EepromAddress(int pair)>;
  MemoryStatus ReadPairsChecked(int pairs, const PairAt& pairAt, const AfterExchange& after);
  ReadResult ReadSecond(EepromAddress storedAt);
  ReadResult ReadBoth(EepromAddress storedAt);
  // whole: a restore's write, which may store the tone codes too.
  std::optional<ReadResult> Write(EepromAddress storedAt, std::uint8_t d1, std::uint8_t d2,
                                  bool whole = false);
  // The map pair's reads, the clearing map write, and with a record its pairs (those that
  // differ from held, when given; whole: all 14 pairs of the record, not only those an upload
  // writes) and the setting map write.
  WriteStatus WriteWithMap(int n, const ChannelRecord* image, const ChannelRecord* held,
                           bool* wasInUse, bool whole);
  // Stores d1 at S and d2 after it, both bytes in one part of the channel area (either map or
  // one record); anything else is not sent.
  std::optional<ReadResult> WriteArea(EepromAddress storedAt, std::uint8_t d1, std::uint8_t d2);
  // The bytes ReadRecordBytes sends for: each wanted byte not known, in fast mode its pair.
  RecordBytes BytesToRead(RecordBytes wanted, RecordBytes known) const;

  CatLink& link_;
  long retries_ = 0;
  const ChannelUsedMap* knownMap_ = nullptr;
  std::array<std::array<std::uint8_t, 2>, RecordLength> results_{};
  // Fast mode: the whole map as read and checked; dropped by every write.
  std::optional<std::array<std::uint8_t, UsedMapLength>> map_;
};

// Where the map pair of channel n is stored: the first of its two bytes, and which of them
// holds the channel's bit. Both bytes of every map write are map bytes.
struct MapWrite {
  EepromAddress storedAt;
  int bitByte;  // 0: the first data byte, 1: the second
};
MapWrite MapWriteOf(int n);

// A write command stores two bytes, at its address and the one after: both must be bytes the
// upload may change (the channel-used map and the record bytes of channels 1 to 210).
bool IsChannelMemoryWrite(int address);
// The same for a restore, whose writes may also store the tone codes (record bytes 6 to 11).
bool IsChannelMemoryRestore(int address);
// The same for the image restore: both bytes in the used map, both in the filled map, or both in
// one record of channels 1 to 210.
bool IsChannelAreaWrite(int address);
// Where the pair of a map byte q (0 to 26) of the used map (AreaUsedMap) or the filled map
// (AreaFilledMap) is stored: the last byte is written as the second of a pair.
int MapPairAt(int map, int q);

}  // namespace kanalkit

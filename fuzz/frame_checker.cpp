#include "frame_checker.h"

#include <array>
#include <cstring>
#include <string>

#include "fuzz_support.h"

namespace kanalkit::fuzz {

// A frame as the violation names it; turned into text only when a rule is broken.
struct FrameText {
  int address, d1, d2, opcode;
};

namespace {

// The two maps and the records lie back to back: the used map ("visible" in CHIRP), the filled
// map (the slot holds a valid record), then channel 1's record.
constexpr int FirstMapByte = 1295;        // used map byte 0 (channels 1 to 8), 0x050F
constexpr int LastMapByte = 1321;         // used map byte 26 (channels 209 and 210)
constexpr int FirstFilledMapByte = 1322;  // filled map byte 0, 0x052A
constexpr int LastFilledMapByte = 1348;
constexpr int FirstRecordByte = 1349;  // record byte 0 of channel 1, 0x0545
constexpr int Channels = 210;
constexpr int RecordsEnd = FirstRecordByte + 28 * Channels;
static_assert(LastMapByte + 1 == FirstFilledMapByte && LastFilledMapByte + 1 == FirstRecordByte);
constexpr std::array<int, 14> RecordPairs = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26};
// Record bytes 6 to 11: the tone and DCS codes, the tone flags and the clarifier.
constexpr int FirstToneByte = 6, ToneBytesEnd = 12;
// The tone flags, bit 6 of bytes 6 and 7 (CHIRP's unknown_toneflag and unknown_rxtoneflag):
// set, the radio shows a strange tone frequency; a slot never filled holds 0xFF and sets them.
constexpr std::uint8_t ToneFlag = 0x40;
constexpr int ReadOpcode = 0xBB;
constexpr int WriteOpcode = 0xBC;

int RecordWriteAddress(int channel, int pair) {
  return FirstRecordByte + 28 * (channel - 1) + pair;
}

// The pair of map bytes a channel's map writes store, and its bit within the pair (bits 0 to 7
// in the first byte, 8 to 15 in the second). The last map byte is the second of its pair, so
// that no write stores past its map (past the used map lies the filled map, past that channel
// 1's record). The filled map's pairs lie 27 bytes on.
int MapByteOf(int channel) { return (channel - 1) / 8; }
int PairAddressOf(int channel) {
  return MapByteOf(channel) == 26 ? LastMapByte - 1 : FirstMapByte + MapByteOf(channel);
}
int FilledPairAddressOf(int channel) {
  return PairAddressOf(channel) + (FirstFilledMapByte - FirstMapByte);
}
int PairBitOf(int channel) { return (MapByteOf(channel) == 26 ? 0x100 : 1) << ((channel - 1) % 8); }

// The channels whose bit lies in the used map pair written at this address.
int ChannelBitsOf(int pairAddress) {
  int bits = 0;
  for (int channel = 1; channel <= Channels; ++channel) {
    if (PairAddressOf(channel) == pairAddress) bits |= PairBitOf(channel);
  }
  return bits;
}

void Require(bool holds, std::string_view rule, const FrameText& f) {
  if (holds) return;
  Violation(rule, "address " + std::to_string(f.address) + ", data " + std::to_string(f.d1) + " " +
                      std::to_string(f.d2) + ", opcode " + std::to_string(f.opcode));
}

}  // namespace

bool MayStore(int address) { return address >= FirstMapByte && address < RecordsEnd; }

bool MayRestore(int address) { return MayStore(address); }

int FirstChangeOutsideChannelMemory(const std::array<std::uint8_t, 65536>& before,
                                    const std::array<std::uint8_t, 65536>& after) {
  const auto firstIn = [&](int from, int to) {
    const auto size = static_cast<std::size_t>(to - from);
    if (std::memcmp(&before[static_cast<std::size_t>(from)], &after[static_cast<std::size_t>(from)],
                    size) == 0) {
      return -1;
    }
    for (int a = from;; ++a) {
      if (before[static_cast<std::size_t>(a)] != after[static_cast<std::size_t>(a)]) return a;
    }
  };
  const int first = firstIn(0, FirstMapByte);
  return first >= 0 ? first : firstIn(RecordsEnd, 65536);
}

void CheckFaultedImage(const std::array<std::uint8_t, 65536>& start,
                       const std::vector<CommandFrame>& faultFreeFrames,
                       const std::array<std::uint8_t, 65536>& after, bool reportedComplete,
                       std::string_view faults) {
  if (const int a = FirstChangeOutsideChannelMemory(start, after); a >= 0) {
    Violation("with faults on the line, a byte outside channel memory changed",
              std::string(faults) + "; address " + std::to_string(a));
  }
  // Walk the fault-free run's writes over a copy of the start image and count the bytes in
  // which it differs from the faulted run's memory: zero at some point means a first part.
  const int regionEnd = FirstRecordByte + 28 * Channels;
  std::array<std::uint8_t, 65536> image = start;
  long differing = 0;
  for (int a = FirstMapByte; a < regionEnd; ++a) {
    differing += image[static_cast<std::size_t>(a)] != after[static_cast<std::size_t>(a)];
  }
  bool matched = differing == 0;
  long matchedWrites = 0, writes = 0;
  for (const CommandFrame& frame : faultFreeFrames) {
    if (frame[4] != WriteOpcode) continue;
    ++writes;
    const int address = frame[0] * 256 + frame[1];
    for (int i = 0; i < 2; ++i) {
      const auto at = static_cast<std::size_t>((address + i) & 0xFFFF);
      differing -= image[at] != after[at];
      image[at] = frame[static_cast<std::size_t>(2 + i)];
      differing += image[at] != after[at];
    }
    if (differing == 0) {
      matched = true;
      matchedWrites = writes;
    }
  }
  Require(matched, "with faults on the line, the radio holds what the table did not ask for",
          faults);
  if (reportedComplete && differing != 0) {
    Violation("with faults on the line, the upload reported no failure but left writes undone",
              std::string(faults) + "; " + std::to_string(matchedWrites) + " of " +
                  std::to_string(writes) + " writes");
  }
}

namespace {

using Record = std::array<std::uint8_t, 28>;
using Image = std::array<std::uint8_t, 65536>;

bool SameFrequency(const Record& a, const Record& b) { return std::memcmp(&a[12], &b[12], 4) == 0; }

bool MapBit(const Image& image, int mapStart, int channel) {
  return (image[static_cast<std::size_t>(mapStart + MapByteOf(channel))] >> ((channel - 1) % 8) &
          1) != 0;
}

void SetMapBit(Image& image, int mapStart, int channel, bool set) {
  std::uint8_t& byte = image[static_cast<std::size_t>(mapStart + MapByteOf(channel))];
  const auto bit = static_cast<std::uint8_t>(1 << ((channel - 1) % 8));
  byte = static_cast<std::uint8_t>(set ? (byte | bit) : (byte & ~bit));
}

// The record a write leaves on a channel in use whose frequency it keeps: per byte, the bits
// taken from the row.
Record KeptOnWrite(const Record& held, const Record& row) {
  const int duplexWas = held[1] >> 6, duplexRow = row[1] >> 6;
  const bool split = duplexRow == 3;
  const bool duplexChanged = duplexWas != duplexRow;
  const bool shift = duplexRow == 1 || duplexRow == 2;
  const bool heldShowsNone = (held[0] & 0x40) != 0 || std::memcmp(&held[20], "        ", 8) == 0;
  const bool label = (row[0] & 0x40) == 0 || !heldShowsNone;
  std::array<int, 28> fromRow{};
  fromRow[0] = 0x87 | (label ? 0x40 : 0);  // n mark, mode; bits 5-3 stay
  // is_duplex (byte 1 bit 5) is the row's when the duplex changes, or when the radio's pair is
  // one no real record holds: a shift without the bit, simplex with it.
  const bool heldShift = duplexWas == 1 || duplexWas == 2;
  const bool oddPair = duplexWas != 3 && ((held[1] & 0x20) != 0) != heldShift;
  fromRow[1] = 0xC8 | (duplexChanged || oddPair ? 0x20 : 0);  // band, CW/DIG narrow stay
  fromRow[2] = 0x80;  // s mark; IPO, ATT and the unnamed bits stay
  fromRow[5] = split ? 0x3F : 0;
  for (int k = 12; k < 16; ++k) fromRow[static_cast<std::size_t>(k)] = 0xFF;
  for (int k = 16; k < 20; ++k)
    fromRow[static_cast<std::size_t>(k)] = split || (shift && duplexChanged) ? 0xFF : 0;
  for (int k = 20; k < 28; ++k) fromRow[static_cast<std::size_t>(k)] = label ? 0xFF : 0;
  Record result = held;
  for (std::size_t k = 0; k < result.size(); ++k) {
    result[k] = static_cast<std::uint8_t>((held[k] & ~fromRow[k]) | (row[k] & fromRow[k]));
  }
  return result;
}

// The record a write stores whole: the row's bytes but the tone bytes, which stay (in a slot
// never filled they were zeroed first), with both tone flags clear. The row's image carries
// the encoder's own values there: no send writes them.
Record WrittenWhole(const Record& held, const Record& row) {
  Record result = row;
  for (int k = FirstToneByte; k < ToneBytesEnd; ++k)
    result[static_cast<std::size_t>(k)] = held[static_cast<std::size_t>(k)];
  result[6] &= static_cast<std::uint8_t>(~ToneFlag);
  result[7] &= static_cast<std::uint8_t>(~ToneFlag);
  return result;
}

struct ModelChannel {
  bool used = false;
  bool filled = false;
  Record record{};
  Rewrite rewrite = Rewrite::None;
};

// Each channel after the rows, sent in order onto before (CheckChannelsAfterRows says how).
std::array<ModelChannel, Channels + 1> SendInOrder(const Image& before,
                                                   const std::vector<TableRow>& rows) {
  std::array<ModelChannel, Channels + 1> channels{};
  for (int n = 1; n <= Channels; ++n) {
    ModelChannel& c = channels[static_cast<std::size_t>(n)];
    c.used = MapBit(before, FirstMapByte, n);
    c.filled = MapBit(before, FirstFilledMapByte, n);
    std::memcpy(c.record.data(), &before[static_cast<std::size_t>(RecordWriteAddress(n, 0))], 28);
  }
  const std::array<ModelChannel, Channels + 1> held = channels;
  for (const TableRow& row : rows) {
    if (row.channel < 1 || row.channel > Channels) Violation("a row for no channel");
    ModelChannel& c = channels[static_cast<std::size_t>(row.channel)];
    if (row.clears) {
      if (row.channel != 1) c.used = false;
      continue;
    }
    if (!c.filled) {
      c.record = WrittenWhole(Record{}, row.record);
      c.rewrite = Rewrite::Whole;
    } else if (!c.used || !SameFrequency(c.record, row.record)) {
      c.record = WrittenWhole(c.record, row.record);
      c.rewrite = Rewrite::Whole;
    } else {
      c.record = KeptOnWrite(c.record, row.record);
      if (c.rewrite == Rewrite::None) c.rewrite = Rewrite::InPlace;
    }
    c.used = c.filled = true;
  }
  // A channel that ends empty keeps its record and its filled bit.
  for (int n = 1; n <= Channels; ++n) {
    ModelChannel& c = channels[static_cast<std::size_t>(n)];
    if (c.used) continue;
    c.record = held[static_cast<std::size_t>(n)].record;
    c.filled = held[static_cast<std::size_t>(n)].filled;
    c.rewrite = Rewrite::None;
  }
  return channels;
}

}  // namespace

void CheckChannelsAfterRows(const std::array<std::uint8_t, 65536>& before,
                            const std::vector<TableRow>& rows,
                            const std::array<std::uint8_t, 65536>& after) {
  const std::array<ModelChannel, Channels + 1> channels = SendInOrder(before, rows);
  Image expected = before;
  for (int n = 1; n <= Channels; ++n) {
    const ModelChannel& c = channels[static_cast<std::size_t>(n)];
    SetMapBit(expected, FirstMapByte, n, c.used);
    SetMapBit(expected, FirstFilledMapByte, n, c.filled);
    std::memcpy(&expected[static_cast<std::size_t>(RecordWriteAddress(n, 0))], c.record.data(), 28);
  }
  for (int a = FirstMapByte; a < RecordsEnd; ++a) {
    const auto at = static_cast<std::size_t>(a);
    if (after[at] == expected[at]) continue;
    const std::string what =
        a < FirstFilledMapByte ? "used map byte " + std::to_string(a - FirstMapByte)
        : a < FirstRecordByte  ? "filled map byte " + std::to_string(a - FirstFilledMapByte)
                               : "channel " + std::to_string((a - FirstRecordByte) / 28 + 1) +
                                    ", record byte " + std::to_string((a - FirstRecordByte) % 28);
    Violation("the radio does not hold what sending each row in order leaves",
              what + ": " + std::to_string(after[at]) + ", expected " +
                  std::to_string(expected[at]) + ", before " + std::to_string(before[at]));
  }
}

void FrameCheckingRadio::StartRun(bool fast, bool restore) {
  fast_ = fast;
  restore_ = restore;
  step_ = Step::BetweenRows;
  lastRead_ = readBefore_ = -1;
  rowsCleared = rowsWritten = 0;
  rewrites_.fill(Rewrite::Unknown);
}

void FrameCheckingRadio::ExpectRows(const std::vector<TableRow>& rows) {
  const std::array<ModelChannel, Channels + 1> channels = SendInOrder(memory, rows);
  for (int n = 1; n <= Channels; ++n)
    rewrites_[static_cast<std::size_t>(n)] = channels[static_cast<std::size_t>(n)].rewrite;
}

void FrameCheckingRadio::FinishRun() const {
  Require(step_ == Step::BetweenRows || step_ == Step::AfterClear,
          "the upload left a row half sent");
}

void FrameCheckingRadio::Write(std::string_view bytes) {
  Require(isOpen, "a frame was sent while the port was closed");
  Require(bytes.size() == 5, "a write that is not one whole frame");
  const auto byte = [&](std::size_t i) {
    return static_cast<int>(static_cast<unsigned char>(bytes[i]));
  };
  Check(byte(0) * 256 + byte(1), byte(2), byte(3), byte(4));
  FakeRadio::Write(bytes);
}

void FrameCheckingRadio::StartRow(int address, const FrameText& frame) {
  // Normal mode reads the two map bytes one by one (a read yields the byte after its address);
  // fast mode reads both with one read at the pair's address. A row's first write is to the
  // used map pair its reads were for: the clearing write, or channel 1's first record pair.
  pairAddress_ = lastRead_;
  Require(
      lastRead_ >= 0 && ChannelBitsOf(pairAddress_) != 0 && (fast_ || readBefore_ == lastRead_ - 1),
      "a row's first write does not follow the reads of its map pair", frame);
  x1_ = memory[static_cast<std::size_t>(pairAddress_)];
  x2_ = memory[static_cast<std::size_t>(pairAddress_ + 1)];
  filledReads_ = 0;
  (void)address;
  step_ = Step::AfterReads;
}

void FrameCheckingRadio::FirstRecordWrite(int address, const FrameText& frame) {
  Require(address >= FirstRecordByte && address < RecordsEnd, "a record write outside the records",
          frame);
  channel_ = (address - FirstRecordByte) / 28 + 1;
  Require(PairAddressOf(channel_) == pairAddress_ && (PairBitOf(channel_) & candidates_) != 0,
          "the record written is not the channel the map reads were for", frame);
  pair_ = 0;
  step_ = Step::RecordPairs;
  if (!restore_) {
    const Rewrite rewrite = rewrites_[static_cast<std::size_t>(channel_)];
    Require(rewrite != Rewrite::Unknown, "the frame checker was not told the upload's rows", frame);
    Require(rewrite != Rewrite::None, "a record write for a channel whose rows write no record",
            frame);
  }
  RecordPair(address, frame);
}

void FrameCheckingRadio::RecordPair(int address, const FrameText& frame) {
  if (restore_) {
    // A restore writes every pair in order, from the first.
    Require(
        pair_ < static_cast<int>(RecordPairs.size()) &&
            address == RecordWriteAddress(channel_, RecordPairs[static_cast<std::size_t>(pair_)]),
        pair_ == 0 ? "a restore's first record write is not the record's first pair"
                   : "a restore skipped a record pair or wrote it out of order",
        frame);
    ++pair_;
    return;
  }
  // Only the pairs that change: later pairs of the same channel, in order.
  while (pair_ < static_cast<int>(RecordPairs.size()) &&
         RecordWriteAddress(channel_, RecordPairs[static_cast<std::size_t>(pair_)]) != address)
    ++pair_;
  Require(pair_ < static_cast<int>(RecordPairs.size()),
          pair_ == 0 ? "a record write not at a pair's address" : "record pairs out of order",
          frame);
  const int k = RecordPairs[static_cast<std::size_t>(pair_)];
  Require(k < FirstToneByte || k >= ToneBytesEnd ||
              rewrites_[static_cast<std::size_t>(channel_)] == Rewrite::Whole,
          "a write stores the tone codes of a record not written whole", frame);
  ++pair_;
}

void FrameCheckingRadio::FilledRead(int address, const FrameText& frame) {
  // After the record, for a slot never filled: the filled map pair, read as the used map pair
  // is (normal mode: one byte lower, then at it; fast mode: once, at it).
  const int at = FilledPairAddressOf(channel_);
  Require(!restore_ || pair_ == static_cast<int>(RecordPairs.size()),
          "a read inside a row's writes", frame);
  Require(filledReads_ < (fast_ ? 1 : 2) && address == (fast_ || filledReads_ == 1 ? at : at - 1),
          "a read inside a row's writes that is not of its filled map pair", frame);
  filledPair_ = MemoryPair(at);
  // Only a slot whose filled bit is clear is marked filled.
  Require(filledReads_ > 0 || (filledPair_ & PairBitOf(channel_)) == 0,
          "the filled map pair is read for a slot filled already", frame);
  ++filledReads_;
  step_ = Step::FilledReads;
}

void FrameCheckingRadio::FilledWrite(int address, int pairWritten, const FrameText& frame) {
  Require(filledReads_ == (fast_ ? 1 : 2) && address == FilledPairAddressOf(channel_),
          "the filled map write does not follow the reads of its pair", frame);
  Require(pairWritten == (filledPair_ | PairBitOf(channel_)),
          "the filled map write changes more than the channel's bit", frame);
  step_ = Step::SettingWrite;
}

void FrameCheckingRadio::SettingWrite(int address, int pairWritten, const FrameText& frame) {
  Require(address == pairAddress_, "the setting map write is missing", frame);
  Require(pairWritten == ((x1_ | x2_ << 8) | PairBitOf(channel_)),
          "the setting write changes more than the channel's bit", frame);
  Require((MemoryPair(FilledPairAddressOf(channel_)) & PairBitOf(channel_)) != 0,
          "a record written into a slot never filled is shown without marking it filled", frame);
  ++rowsWritten;
  step_ = Step::BetweenRows;
  lastRead_ = readBefore_ = -1;
}

void FrameCheckingRadio::Check(int address, int d1, int d2, int opcode) {
  const FrameText frame{address, d1, d2, opcode};
  Require(opcode == ReadOpcode || opcode == WriteOpcode, "an opcode that is neither read nor write",
          frame);
  if (opcode == ReadOpcode) {
    Require(d1 == 0 && d2 == 0, "a read with data bytes", frame);
    Require(address >= FirstMapByte - 1 && address < RecordsEnd,
            "a read outside the maps and the records", frame);
    switch (step_) {
      case Step::BetweenRows:
      case Step::AfterClear:
        // Reads of the maps and of the records between rows (after a clearing write the row
        // is done): a write that follows must be the next row's.
        readBefore_ = lastRead_;
        lastRead_ = address;
        step_ = Step::BetweenRows;
        return;
      case Step::RecordPairs:
      case Step::FilledReads:
        FilledRead(address, frame);
        return;
      case Step::AfterReads:
      case Step::SettingWrite:
        Require(false, "a read inside a row's writes", frame);
    }
    return;
  }
  Require(restore_ ? MayRestore(address) && MayRestore(address + 1)
                   : MayStore(address) && MayStore(address + 1),
          "a write stores outside channel memory", frame);
  // Channel 1's bit: used map byte 0, bit 0. These radios are known to fail with no memory in
  // use.
  const bool storesChannelOneBit = address == FirstMapByte || address + 1 == FirstMapByte;
  const int stored = address == FirstMapByte ? d1 : d2;
  Require(!storesChannelOneBit || (stored & 1) != 0 || (memory[FirstMapByte] & 1) == 0,
          "channel 1 was marked empty", frame);

  if (step_ == Step::BetweenRows) StartRow(address, frame);
  const int pairBefore = x1_ | x2_ << 8;
  const int pairWritten = d1 | d2 << 8;
  switch (step_) {
    case Step::BetweenRows:  // a write here has started its row above
    case Step::AfterReads: {
      if (address != pairAddress_) {
        // Only channel 1 goes without the clearing write.
        candidates_ = PairBitOf(1);
        Require(pairAddress_ == PairAddressOf(1), "a record write without the clearing map write",
                frame);
        FirstRecordWrite(address, frame);
        Require(channel_ == 1, "a record write without the clearing map write", frame);
        return;
      }
      const int changed = pairWritten ^ pairBefore;
      Require((changed & (changed - 1)) == 0 && (pairWritten & changed) == 0,
              "the clearing write changes more than one bit, or sets one", frame);
      candidates_ = (changed != 0 ? changed : ~pairBefore & 0xFFFF) & ChannelBitsOf(pairAddress_);
      if (pairAddress_ == PairAddressOf(1)) candidates_ &= ~PairBitOf(1);
      Require(candidates_ != 0, "the clearing write is for no channel but channel 1", frame);
      ++rowsCleared;
      step_ = Step::AfterClear;
      lastRead_ = readBefore_ = -1;
      return;
    }
    case Step::AfterClear:
      FirstRecordWrite(address, frame);
      return;
    case Step::RecordPairs:
      if (address == pairAddress_) {
        Require(!restore_ || pair_ == static_cast<int>(RecordPairs.size()),
                "a restore skipped a record pair or wrote it out of order", frame);
        SettingWrite(address, pairWritten, frame);
        return;
      }
      RecordPair(address, frame);
      return;
    case Step::FilledReads:
      FilledWrite(address, pairWritten, frame);
      return;
    case Step::SettingWrite:
      SettingWrite(address, pairWritten, frame);
      return;
  }
}

}  // namespace kanalkit::fuzz

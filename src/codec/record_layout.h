// Where the radio keeps its 210 memory channels and which bits of a 28-byte channel record carry
// which setting: every byte of the record is named here, also the ones only the upload writes.
// Pure: no input or output, no state.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kanalkit {

// A read sent with address A yields the byte stored at A + 1, so both bases lie one below the
// first byte they name.
inline constexpr int RecordBase = 1320;   // 0x0528
inline constexpr int UsedMapBase = 1294;  // 0x050E
inline constexpr int RecordLength = 28;
inline constexpr int UsedMapLength = 27;
inline constexpr int ChannelCount = 210;
inline constexpr int LastChannelOfKindM = 200;

using ChannelRecord = std::array<std::uint8_t, RecordLength>;
using ChannelUsedMap = std::array<std::uint8_t, UsedMapLength>;
static_assert(sizeof(ChannelRecord) == 28);
static_assert(sizeof(ChannelUsedMap) == 27);
static_assert(UsedMapLength * 8 >= ChannelCount);

// The radio stores 32-bit numbers most significant byte first.
constexpr std::uint32_t LoadBig32(const ChannelRecord& record, int offset) {
  return static_cast<std::uint32_t>(record[offset]) << 24 |
         static_cast<std::uint32_t>(record[offset + 1]) << 16 |
         static_cast<std::uint32_t>(record[offset + 2]) << 8 |
         static_cast<std::uint32_t>(record[offset + 3]);
}

constexpr void StoreBig32(ChannelRecord& record, int offset, std::uint32_t value) {
  record[offset] = static_cast<std::uint8_t>(value >> 24);
  record[offset + 1] = static_cast<std::uint8_t>(value >> 16);
  record[offset + 2] = static_cast<std::uint8_t>(value >> 8);
  record[offset + 3] = static_cast<std::uint8_t>(value);
}

// One field of the record: a byte and a bit range within it, bit 7 the most significant.
struct BitField {
  int byte;
  int highBit;
  int lowBit;

  constexpr std::uint8_t Mask() const {
    return static_cast<std::uint8_t>(((1u << (highBit - lowBit + 1)) - 1u) << lowBit);
  }
  constexpr unsigned Get(const ChannelRecord& record) const {
    return static_cast<unsigned>(record[static_cast<std::size_t>(byte)] & Mask()) >> lowBit;
  }
  // Writes the field and nothing else of its byte; bits beyond the field's width are dropped.
  constexpr void Set(ChannelRecord& record, unsigned bits) const {
    std::uint8_t& b = record[static_cast<std::size_t>(byte)];
    b = static_cast<std::uint8_t>((b & ~Mask()) | ((bits << lowBit) & Mask()));
  }
};

// The record layout: byte, bit range, field; every bit of bytes 0 to 5 has a field, and no two
// fields share a bit. "Not in the table": no column carries it; a send keeps it on a channel that
// keeps its frequency (record_keeping.h).
namespace record_field {
inline constexpr BitField NMark{0, 7, 7};     // label shown: the n column's "*"
inline constexpr BitField NameFlag{0, 6, 6};  // 1: no own label; 0: bytes 20 to 27 hold one
inline constexpr BitField SubBandFlag{0, 5,
                                      5};     // meaning unknown; new records: 1 in the 2 m sub-band
inline constexpr BitField Unknown0{0, 4, 3};  // meaning unknown; new records: 0
inline constexpr BitField ModeCode{0, 2, 0};  // index into ModeNames
inline constexpr BitField DuplexCode{1, 7, 6};    // duplex_code below
inline constexpr BitField IsDuplexFlag{1, 5, 5};  // set with a shift; new records: band rule
inline constexpr BitField CwDigNarrowFlag{1, 4,
                                          4};      // narrow filter in CW and DIG; not in the table
inline constexpr BitField NarrowFlag{1, 3, 3};     // with mode code 5: narrow FM
inline constexpr BitField BandCode{1, 2, 0};       // index into BandCodes, of the frequency
inline constexpr BitField SMark{2, 7, 7};          // scan skip: the s column's "*"
inline constexpr BitField Unknown2High{2, 6, 6};   // meaning unknown
inline constexpr BitField IpoFlag{2, 5, 5};        // IPO (preamplifier off); not in the table
inline constexpr BitField AttFlag{2, 4, 4};        // attenuator; not in the table
inline constexpr BitField Unknown2Low{2, 3, 0};    // meaning unknown
inline constexpr BitField SsbStep{3, 7, 6};        // SSB/CW tuning step; not in the table
inline constexpr BitField AmStep{3, 5, 3};         // AM tuning step; not in the table
inline constexpr BitField FmStep{3, 2, 0};         // FM tuning step; not in the table
inline constexpr BitField Unknown4{4, 7, 5};       // meaning unknown
inline constexpr BitField SplitToneFlag{4, 4, 4};  // cross tone mode; not in the table
inline constexpr BitField ToneMode{4, 3, 0};  // 0 off, 4 Tone, 5 TSQL, 0xA DCS; not in the table
inline constexpr BitField Unknown5{5, 7, 6};  // meaning unknown
inline constexpr BitField SplitModeCode{5, 5, 3};  // mode of the split frequency
inline constexpr BitField SplitBandCode{5, 2, 0};  // band code of the split frequency
// Bytes 6 to 11, never written by a send: the tone and DCS codes and the clarifier.
inline constexpr int ToneCodes = 6;
inline constexpr int ToneCodesLength = 6;
inline constexpr BitField ToneCode{6, 5, 0};    // CTCSS tone sent, an index into the 50 tones
inline constexpr BitField RxToneCode{7, 5, 0};  // CTCSS tone received
inline constexpr BitField DcsCode{8, 6, 0};     // DCS code sent, an index into the 104 codes
inline constexpr BitField RxDcsCode{9, 6, 0};   // DCS code received
inline constexpr int Clarifier = 10;            // bytes 10 and 11, little-endian
inline constexpr int Frequency = 12;            // bytes 12 to 15, big-endian, 10 Hz units
inline constexpr int SecondValue = 16;  // bytes 16 to 19: repeater offset or split frequency
inline constexpr int Name = 20;         // bytes 20 to 27, no terminator
inline constexpr int NameLength = 8;

inline constexpr std::array<BitField, 24> BitFields{
    NMark,        NameFlag,        SubBandFlag, Unknown0, ModeCode,      DuplexCode,
    IsDuplexFlag, CwDigNarrowFlag, NarrowFlag,  BandCode, SMark,         Unknown2High,
    IpoFlag,      AttFlag,         Unknown2Low, SsbStep,  AmStep,        FmStep,
    Unknown4,     SplitToneFlag,   ToneMode,    Unknown5, SplitModeCode, SplitBandCode};
}  // namespace record_field

// The bit fields cover bytes 0 to 5 exactly once: no overlapping masks, no bit left unnamed.
constexpr bool BitFieldsTileTheirBytes() {
  std::array<unsigned, 6> covered{};
  for (const BitField& field : record_field::BitFields) {
    if (field.byte < 0 || field.byte >= 6 || (covered[field.byte] & field.Mask()) != 0)
      return false;
    covered[static_cast<std::size_t>(field.byte)] |= field.Mask();
  }
  for (unsigned bits : covered) {
    if (bits != 0xFF) return false;
  }
  return record_field::ToneCodes == 6 && record_field::Clarifier + 2 == record_field::Frequency;
}
static_assert(BitFieldsTileTheirBytes());
static_assert(record_field::ToneCodes + record_field::ToneCodesLength == record_field::Frequency);
static_assert(record_field::SecondValue + 4 == record_field::Name);
static_assert(record_field::Name + record_field::NameLength == RecordLength);

namespace duplex_code {
inline constexpr unsigned Simplex = 0;
inline constexpr unsigned ShiftDown = 1;
inline constexpr unsigned ShiftUp = 2;
inline constexpr unsigned Split = 3;
}  // namespace duplex_code

inline constexpr int FmModeCode = 5;
inline constexpr int BroadcastBandCode = 2;  // FM in this band is wide FM

inline constexpr std::array<std::string_view, 8> ModeNames{"LSB", "USB", "CW",  "CWR",
                                                           "AM",  "FM",  "DIG", "PKT"};
static_assert(ModeNames.size() == 1u << (record_field::ModeCode.highBit + 1));

// The radio shows name bytes 32 to 127 as they are (";" and 127 included) and nothing else.
constexpr bool RadioShowsNameByte(std::uint8_t byte) { return byte >= 32 && byte <= 127; }

// Frequencies in 10 Hz units; both limits belong to the range.
struct FrequencyRange {
  std::int32_t lower;
  std::int32_t upper;

  constexpr bool Contains(std::int64_t x) const { return lower <= x && x <= upper; }
};

// Indexed by band code.
inline constexpr std::array<FrequencyRange, 6> BandCodes{{
    {10000, 3300000},      // 0.1 to 33 MHz
    {3300000, 5600000},    // 33 to 56 MHz
    {7600000, 10800000},   // 76 to 108 MHz
    {11800000, 13700000},  // 118 to 137 MHz
    {13700000, 16400000},  // 137 to 164 MHz
    {42000000, 47000000},  // 420 to 470 MHz
}};
static_assert(BandCodes.size() == 6);

// What the radio's memories can hold, 100 kHz to 470 MHz: the upload writes, the readout shows
// and the table tool accepts exactly this range.
inline constexpr FrequencyRange FrequencyLimits{10000, 47000000};

// The read address of record byte 0 of channel n (1 to 210); byte i is read with it + i.
constexpr int ChannelRecordAddress(int n) { return RecordBase + RecordLength * n; }

// Channel n's bit in the channel-used map: map byte q (0 to 26) and the bit in it, bit 0 the
// least significant.
struct UsedLocation {
  int q;
  int bit;
};
constexpr UsedLocation ChannelUsedLocation(int n) { return {(n - 1) / 8, (n - 1) % 8}; }

// An EEPROM address where a byte is stored. Made only by the memory map (RecordByteAt,
// UsedMapByteAt) and by stepping to a neighbour: how a command reaches a byte is the business
// of the one object that talks to channel memory.
class EepromAddress {
 public:
  constexpr std::uint16_t Value() const { return value_; }
  constexpr EepromAddress Previous() const { return EepromAddress(value_ - 1); }
  constexpr EepromAddress Next() const { return EepromAddress(value_ + 1); }
  constexpr bool operator==(const EepromAddress&) const = default;

 private:
  constexpr explicit EepromAddress(int value) : value_(static_cast<std::uint16_t>(value)) {}
  friend constexpr EepromAddress RecordByteAt(int n, int k);
  friend constexpr EepromAddress UsedMapByteAt(int q);
  friend constexpr EepromAddress CloneByteAt(int address);
  std::uint16_t value_;
};

// Where record byte k (0 to 27) of channel n (1 to 210) is stored: one above the address of
// the read that yields it.
constexpr EepromAddress RecordByteAt(int n, int k) {
  return EepromAddress(ChannelRecordAddress(n) + k + 1);
}
// Where map byte q (0 to 26) is stored.
constexpr EepromAddress UsedMapByteAt(int q) { return EepromAddress(UsedMapBase + q + 1); }
// A byte of the range the radio's clone holds (the jumper word at 0x0004, 0x0068 on), for the
// whole-radio backup, and of the channel memory within it, for the image restore.
constexpr EepromAddress CloneByteAt(int address) { return EepromAddress(address); }
// Where the map byte with channel n's bit (ChannelUsedLocation(n).bit) is stored.
constexpr EepromAddress UsedBitAt(int n) { return UsedMapByteAt(ChannelUsedLocation(n).q); }

// True when the upload may store a byte at this EEPROM address: one of the 27 map bytes, or a
// record byte of channels 1 to 210 other than the tone codes (bytes 6 to 11), which it never
// writes. A write command stores two bytes, and both must pass.
bool IsUploadStore(int storedAt);
// True when a restore of the readout's record file may store a byte here: one of the 27 map
// bytes, or any record byte of channels 1 to 210, the tone codes included.
bool IsRestoreStore(int storedAt);

}  // namespace kanalkit

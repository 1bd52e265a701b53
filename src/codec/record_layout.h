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
// Beside the used map, each channel has a bit in the filled map: set when its slot holds a
// valid record. A slot never filled holds 0xFF in all 28 bytes.
inline constexpr int FilledMapBase = 1321;  // 0x0529
inline constexpr int RecordLength = 28;
inline constexpr int UsedMapLength = 27;
inline constexpr int ChannelCount = 210;
inline constexpr int LastChannelOfKindM = 200;

using ChannelRecord = std::array<std::uint8_t, RecordLength>;
using ChannelUsedMap = std::array<std::uint8_t, UsedMapLength>;
static_assert(sizeof(ChannelRecord) == 28);
static_assert(sizeof(ChannelUsedMap) == 27);
static_assert(UsedMapLength * 8 >= ChannelCount);
static_assert(FilledMapBase == UsedMapBase + UsedMapLength &&
              FilledMapBase + UsedMapLength == RecordBase + RecordLength);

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

// Every field of the record by name, in byte order; the layout below gives each its place.
enum class FieldId : std::uint8_t {
  NMark,
  NameFlag,
  SubBandFlag,
  Unknown0,
  ModeCode,  // byte 0
  DuplexCode,
  IsDuplexFlag,
  CwDigNarrowFlag,
  NarrowFlag,
  BandCode,  // byte 1
  SMark,
  Unknown2High,
  IpoFlag,
  AttFlag,
  Unknown2Low,  // byte 2
  SsbStep,
  AmStep,
  FmStep,  // byte 3
  Unknown4,
  SplitToneFlag,
  ToneMode,  // byte 4
  Unknown5,
  SplitModeCode,
  SplitBandCode,  // byte 5
  Unknown6,
  ToneFlag,
  ToneCode,  // byte 6
  Unknown7,
  RxToneFlag,
  RxToneCode,  // byte 7
  Unknown8,
  DcsCode,  // byte 8
  Unknown9,
  RxDcsCode,  // byte 9
  Clarifier,
  Frequency,
  SecondValue,
  Label,  // bytes 10 to 27
};
inline constexpr int FieldCount = static_cast<int>(FieldId::Label) + 1;

// One field of the record: a bit range of one byte, bit 7 the most significant, or a run of
// whole bytes (bytes > 1). name: CHIRP's name for it, where it has one.
struct BitField {
  FieldId id;
  std::string_view name;
  int byte;
  int highBit;
  int lowBit;
  int bytes = 1;

  constexpr std::uint8_t Mask() const {
    return static_cast<std::uint8_t>(((1u << (highBit - lowBit + 1)) - 1u) << lowBit);
  }
  // The bits of record byte k that belong to the field.
  constexpr std::uint8_t MaskAt(int k) const {
    return k >= byte && k < byte + bytes ? Mask() : std::uint8_t{0};
  }
  // Get and Set are for fields within one byte.
  constexpr unsigned Get(const ChannelRecord& record) const {
    return static_cast<unsigned>(record[static_cast<std::size_t>(byte)] & Mask()) >> lowBit;
  }
  // Writes the field and nothing else of its byte; bits beyond the field's width are dropped.
  constexpr void Set(ChannelRecord& record, unsigned bits) const {
    std::uint8_t& b = record[static_cast<std::size_t>(byte)];
    b = static_cast<std::uint8_t>((b & ~Mask()) | ((bits << lowBit) & Mask()));
  }
};

// The record layout: byte, bit range, field; every bit of the 28 bytes has a field, and no two
// fields share a bit. "Not in the table": no column carries it (record_keeping.h says what a
// send does with each field).
namespace record_field {
inline constexpr BitField NMark{FieldId::NMark, "tag_on_off", 0, 7,
                                7};  // label shown: the n column
inline constexpr BitField NameFlag{FieldId::NameFlag, "tag_default", 0, 6, 6};  // 1: no own label
// Meaning unknown; new records: 1 in the 2 m sub-band. Real records do not follow that.
inline constexpr BitField SubBandFlag{FieldId::SubBandFlag, "unknown1", 0, 5, 5};
inline constexpr BitField Unknown0{FieldId::Unknown0, "unknown1", 0, 4, 3};  // meaning unknown
inline constexpr BitField ModeCode{FieldId::ModeCode, "mode", 0, 2, 0};      // index into ModeNames
inline constexpr BitField DuplexCode{FieldId::DuplexCode, "duplex", 1, 7, 6};  // duplex_code below
inline constexpr BitField IsDuplexFlag{FieldId::IsDuplexFlag, "is_duplex", 1, 5,
                                       5};  // set with a shift
// Narrow filter in CW and DIG; not in the table.
inline constexpr BitField CwDigNarrowFlag{FieldId::CwDigNarrowFlag, "is_cwdig_narrow", 1, 4, 4};
inline constexpr BitField NarrowFlag{FieldId::NarrowFlag, "is_fm_narrow", 1, 3,
                                     3};                                       // with FM: narrow
inline constexpr BitField BandCode{FieldId::BandCode, "freq_range", 1, 2, 0};  // of the frequency
inline constexpr BitField SMark{FieldId::SMark, "skip", 2, 7, 7};  // scan skip: the s column
inline constexpr BitField Unknown2High{FieldId::Unknown2High, "unknokwn1_1", 2, 6, 6};
inline constexpr BitField IpoFlag{FieldId::IpoFlag, "ipo", 2, 5,
                                  5};  // preamplifier off; not in the table
inline constexpr BitField AttFlag{FieldId::AttFlag, "att", 2, 4,
                                  4};  // attenuator; not in the table
inline constexpr BitField Unknown2Low{FieldId::Unknown2Low, "unknown2", 2, 3, 0};
inline constexpr BitField SsbStep{FieldId::SsbStep, "ssb_step", 3, 7,
                                  6};  // tuning steps: not in the table
inline constexpr BitField AmStep{FieldId::AmStep, "am_step", 3, 5, 3};
inline constexpr BitField FmStep{FieldId::FmStep, "fm_step", 3, 2, 0};
inline constexpr BitField Unknown4{FieldId::Unknown4, "unknown3", 4, 7, 5};
inline constexpr BitField SplitToneFlag{FieldId::SplitToneFlag, "is_split_tone", 4, 4,
                                        4};  // cross mode
// 0 off, 4 Tone, 5 TSQL, 0xA DCS; with the split tone flag a cross mode. Not in the table.
inline constexpr BitField ToneMode{FieldId::ToneMode, "tmode", 4, 3, 0};
inline constexpr BitField Unknown5{FieldId::Unknown5, "unknown4", 5, 7, 6};
inline constexpr BitField SplitModeCode{FieldId::SplitModeCode, "tx_mode", 5, 5,
                                        3};  // of the split partner
inline constexpr BitField SplitBandCode{FieldId::SplitBandCode, "tx_freq_range", 5, 2, 0};
// Bytes 6 to 11: the tone and DCS codes and the clarifier, none in the table. The tone flags
// must be 0: with one set the radio shows a strange tone frequency (menu 83); a slot never
// filled holds 0xFF and so sets them.
inline constexpr BitField Unknown6{FieldId::Unknown6, "unknown5", 6, 7, 7};
inline constexpr BitField ToneFlag{FieldId::ToneFlag, "unknown_toneflag", 6, 6, 6};
inline constexpr BitField ToneCode{FieldId::ToneCode, "tone", 6, 5, 0};  // CTCSS tone: index of 50
inline constexpr BitField Unknown7{FieldId::Unknown7, "unknown6", 7, 7, 7};
inline constexpr BitField RxToneFlag{FieldId::RxToneFlag, "unknown_rxtoneflag", 7, 6, 6};
inline constexpr BitField RxToneCode{FieldId::RxToneCode, "rxtone", 7, 5,
                                     0};  // received, split tone only
inline constexpr BitField Unknown8{FieldId::Unknown8, "unknown7", 8, 7, 7};
inline constexpr BitField DcsCode{FieldId::DcsCode, "dcs", 8, 6, 0};  // DCS code: index of 104
inline constexpr BitField Unknown9{FieldId::Unknown9, "unknown8", 9, 7, 7};
inline constexpr BitField RxDcsCode{FieldId::RxDcsCode, "rxdcs", 9, 6,
                                    0};  // received, split tone only
inline constexpr BitField ClarifierField{FieldId::Clarifier, "rit", 10, 7, 0, 2};  // little-endian
inline constexpr BitField FrequencyField{
    FieldId::Frequency, "freq", 12, 7, 0, 4};  // big-endian, 10 Hz
// The repeater offset or the split frequency, big-endian, 10 Hz units.
inline constexpr BitField SecondValueField{FieldId::SecondValue, "offset", 16, 7, 0, 4};
inline constexpr BitField LabelField{
    FieldId::Label, "name", 20, 7, 0, 8};  // 8 characters, no terminator

inline constexpr int ToneCodes = ToneFlag.byte;  // bytes 6 to 11, never written by an edit
inline constexpr int ToneCodesLength = FrequencyField.byte - ToneCodes;
inline constexpr int Clarifier = ClarifierField.byte;
inline constexpr int Frequency = FrequencyField.byte;
inline constexpr int SecondValue = SecondValueField.byte;
inline constexpr int Name = LabelField.byte;
inline constexpr int NameLength = LabelField.bytes;

// Indexed by FieldId.
inline constexpr std::array<BitField, FieldCount> RecordFields{
    NMark,          NameFlag,         SubBandFlag,     Unknown0,      ModeCode,
    DuplexCode,     IsDuplexFlag,     CwDigNarrowFlag, NarrowFlag,    BandCode,
    SMark,          Unknown2High,     IpoFlag,         AttFlag,       Unknown2Low,
    SsbStep,        AmStep,           FmStep,          Unknown4,      SplitToneFlag,
    ToneMode,       Unknown5,         SplitModeCode,   SplitBandCode, Unknown6,
    ToneFlag,       ToneCode,         Unknown7,        RxToneFlag,    RxToneCode,
    Unknown8,       DcsCode,          Unknown9,        RxDcsCode,     ClarifierField,
    FrequencyField, SecondValueField, LabelField};
}  // namespace record_field

constexpr const BitField& FieldOf(FieldId id) {
  return record_field::RecordFields[static_cast<std::size_t>(id)];
}

// The fields cover the 28 bytes exactly once: no overlapping masks, no bit left unnamed; each
// stands at its id, and a run of bytes is whole bytes.
constexpr bool RecordFieldsTileTheRecord() {
  std::array<unsigned, RecordLength> covered{};
  for (std::size_t i = 0; i < record_field::RecordFields.size(); ++i) {
    const BitField& field = record_field::RecordFields[i];
    if (static_cast<std::size_t>(field.id) != i || field.bytes < 1 || field.byte < 0 ||
        field.byte + field.bytes > RecordLength || (field.bytes > 1 && field.Mask() != 0xFF))
      return false;
    for (int k = field.byte; k < field.byte + field.bytes; ++k) {
      if ((covered[static_cast<std::size_t>(k)] & field.MaskAt(k)) != 0) return false;
      covered[static_cast<std::size_t>(k)] |= field.MaskAt(k);
    }
  }
  for (unsigned bits : covered) {
    if (bits != 0xFF) return false;
  }
  return true;
}
static_assert(RecordFieldsTileTheRecord());
static_assert(record_field::ToneCodes == 6 && record_field::ToneCodesLength == 6);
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
  friend constexpr EepromAddress FilledMapByteAt(int q);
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
// Where byte q of the filled map is stored, and the byte with channel n's bit (the same bit as
// in the used map).
constexpr EepromAddress FilledMapByteAt(int q) { return EepromAddress(FilledMapBase + q + 1); }
constexpr EepromAddress FilledBitAt(int n) { return FilledMapByteAt(ChannelUsedLocation(n).q); }

// True when the upload may store a byte at this EEPROM address: one of the 27 map bytes, or a
// record byte of channels 1 to 210 other than the tone codes (bytes 6 to 11), which it never
// writes. A write command stores two bytes, and both must pass.
bool IsUploadStore(int storedAt);
// True when a restore of the readout's record file may store a byte here: one of the 27 map
// bytes, or any record byte of channels 1 to 210, the tone codes included.
bool IsRestoreStore(int storedAt);

}  // namespace kanalkit

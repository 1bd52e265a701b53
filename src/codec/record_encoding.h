// The conversion of what a table row asks for into the 28-byte image of a channel record, with
// the band, repeater sub-band and default shift tables it uses. Pure: no input or output, no
// messages, no failure. Reading the row's texts is the table's business.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "codec/record_layout.h"

namespace kanalkit {

// Every row starts from this image; bytes 6 to 11 are never sent to the radio.
inline constexpr ChannelRecord RecordTemplate{
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The table carries no steps and no tone squelch: a new record gets these (SSB 1 kHz, AM
// 9 kHz, FM 12.5 kHz; tone and tone squelch off).
inline constexpr std::uint8_t UploadStepSettings = 0x13;
inline constexpr std::uint8_t UploadToneSquelchMode = 0x00;

// Repeater outputs: a channel here asks for a shift down. Limits inclusive, 10 Hz units.
struct RepeaterSubBand {
  std::int32_t lower;
  std::int32_t upper;
  unsigned subBandFlag;  // record_field::SubBandFlag

  constexpr bool Contains(std::int64_t x) const { return lower <= x && x <= upper; }
};
inline constexpr std::array<RepeaterSubBand, 2> RepeaterSubBands{{
    {14560000, 14580000, 1},  // 2 m: 145.600 to 145.800 MHz
    {43820000, 43937500, 0},  // 70 cm: 438.200 to 439.375 MHz
}};
static_assert(RepeaterSubBands.size() == 2);

// The repeater offset each band gets by default, indexed by band code.
struct DefaultShift {
  bool setsOffset;
  std::int32_t offset;  // 10 Hz units
};
inline constexpr std::array<DefaultShift, 6> DefaultShifts{{
    {true, 10000},   // 0: 100 kHz
    {true, 10000},   // 1: 100 kHz
    {false, 0},      // 2
    {false, 0},      // 3
    {true, 60000},   // 4: 600 kHz
    {true, 760000},  // 5: 7.6 MHz
}};
static_assert(DefaultShifts.size() == BandCodes.size());

// The last of the band ranges (both limits inclusive) that holds x; 4 when none does.
int BandCode(std::int32_t x);

// The repeater sub-band that holds x, or nullptr.
const RepeaterSubBand* RepeaterSubBandOf(std::int32_t x);

// The offset the radio holds after a row "-R" or "+R" on x: the band's default, or none where
// the band has no default (the text "-R" carries no number).
std::int32_t ShiftOffsetFor(std::int32_t x);

// What one row asks of a channel whose Mod and Frequenz are given and whose frequency lies
// within FrequencyLimits.
struct ChannelRequest {
  std::int32_t frequency = 0;
  int modeCode = FmModeCode;
  bool narrow = false;  // the mode text was "FMN"
  // The Duplex text: empty, or holding "-R" and/or "+R", and the number at its start.
  bool duplexEmpty = true;
  bool shiftDown = false;
  bool shiftUp = false;
  std::int32_t secondValue = 0;
  // The split partner's mode code, when the second Mod field is not empty.
  std::optional<int> splitModeCode;
  std::optional<std::string> name;  // when the Name field is not empty; cut to 8 here
  bool nameMark = false;
  bool skipMark = false;
};

ChannelRecord EncodeChannelRecord(const ChannelRequest& request);

// The radio cannot show bytes outside 32 to 127, and its firmware is known to fall into a reset
// loop when it displays a label holding 0xFF; every name byte goes out as a blank then, also
// for a channel without a name, which a user can switch to label display on the radio.
void BlankUnsendableNameBytes(ChannelRecord& image);

}  // namespace kanalkit

// The conversion of a table row's field texts into the 28-byte image of a channel record, with
// the mode, band, repeater sub-band and default shift tables it uses. Pure: no input or output,
// no messages, no failure.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "codec/record_layout.h"
#include "codec/row_fields.h"

namespace kanalkit {

// Every row starts from this image; bytes 6 to 11 are never sent to the radio.
inline constexpr ChannelRecord RecordTemplate{
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Repeater outputs: a channel here asks for a shift down. Limits inclusive, 10 Hz units.
struct RepeaterSubBand {
  std::int32_t lower;
  std::int32_t upper;
  std::uint8_t subBandBits;  // record byte 0 bits 7 to 5
};
inline constexpr std::array<RepeaterSubBand, 2> RepeaterSubBands{{
    {14560000, 14580000, 0b011},  // 2 m: 145.600 to 145.800 MHz
    {43820000, 43937500, 0b010},  // 70 cm: 438.200 to 439.375 MHz
}};
static_assert(RepeaterSubBands.size() == 2);

// The repeater offset each band gets by default, indexed by band code.
struct DefaultShift {
  bool setsOffset;
  std::int32_t offset;  // 10 Hz units
  bool setsShiftFlag;   // record byte 1 bit 5
};
inline constexpr std::array<DefaultShift, 6> DefaultShifts{{
    {true, 10000, true},   // 0: 100 kHz
    {true, 10000, false},  // 1: 100 kHz
    {false, 0, false},     // 2
    {false, 0, false},     // 3
    {true, 60000, true},   // 4: 600 kHz
    {true, 760000, true},  // 5: 7.6 MHz
}};
static_assert(DefaultShifts.size() == BandCodes.size());

// Exact, case-sensitive match with ModeNames; anything else, "FMN" and WFM included, is FM.
int ModeCode(std::string_view text);

// The last of the band ranges (both limits inclusive) that holds x; 4 when none does.
int BandCode(std::int32_t x);

// Reads the number at the start of a field: leading blanks skipped, the usual decimal
// floating-point notation, reading stops at the first character that cannot continue it, no
// number gives 0; then the absolute value, truncated toward zero. Independent of the locale.
// std::nullopt when the magnitude is 2^31 or more (also "inf" and "nan"): no 32-bit value.
std::optional<std::int32_t> ReadFieldNumber(std::string_view text);

// Fields 2 and 4 to 9 → image. Empty Mod or Frequenz, or a frequency outside FrequencyLimits
// (or with no 32-bit value), gives RecordTemplate.
ChannelRecord EncodeChannelRecord(const RowFields& row);

}  // namespace kanalkit

// The radio-neutral value of one memory channel, between the 28-byte record and a table row:
// what the readout shows and what the table tool reports the radio will hold. Decoding never
// fails; a field the record cannot give sensibly is left out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "codec/record_layout.h"

namespace kanalkit {

enum class Duplex { Simplex, ShiftDown, ShiftUp, Split };

struct Channel {
  int modeCode = FmModeCode;  // index into ModeNames
  bool wide = false;          // FM in the broadcast band
  bool narrow = false;        // FM with the narrow flag
  // Within FrequencyLimits; empty when the record holds anything else.
  std::optional<std::uint32_t> frequency;
  // Bytes 16 to 19 are read as the duplex code says: the repeater offset of a shift, the
  // split frequency of a split; a simplex channel has neither.
  Duplex duplex = Duplex::Simplex;
  std::uint32_t shiftOffset = 0;  // ShiftDown and ShiftUp: 10 Hz units, as the radio holds it
  // Split only: the split frequency when the record holds a usable one, and its mode.
  std::optional<std::uint32_t> splitFrequency;
  int splitModeCode = FmModeCode;

  bool Shifted() const { return duplex == Duplex::ShiftDown || duplex == Duplex::ShiftUp; }
  // The eight name bytes as the radio shows them (unprintable bytes as blanks), when named.
  std::optional<std::string> name;
  bool skipMark = false;  // the s column: left out of scanning
  bool nameMark = false;  // the n column: the name is displayed
};

Channel DecodeChannelRecord(const ChannelRecord& record);

// "FM", "WFM", "FMN", "USB", ...: the mode as the table writes it.
std::string ModeText(const Channel& channel);
// The split partner's mode; an FM partner repeats the channel's own mode text.
std::string SplitModeText(const Channel& channel);

}  // namespace kanalkit

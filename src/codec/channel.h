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

// The tone squelch as the radio uses the record's codes: Tone and tone squelch use the tone of
// byte 6 both ways and DCS the code of byte 8 both ways; only a cross mode (the split tone flag)
// uses the receive tone and code of bytes 7 and 9 as well. Indexes as stored; one beyond its
// table is left to the caller to name.
struct ChannelTones {
  enum class Kind { Off, Tone, ToneSquelch, Dcs, Cross, Unknown };
  Kind kind = Kind::Off;
  // Cross: what is sent and what is listened for, each 0 nothing, 1 a tone, 2 a DCS code.
  unsigned crossSent = 0;
  unsigned crossHeard = 0;
  unsigned tone = 0;      // index into the 50 tones: Tone, tone squelch, a cross mode's sent tone
  unsigned rxTone = 0;    // a cross mode's received tone
  unsigned dcs = 0;       // index into the 104 codes: DCS, a cross mode's sent code
  unsigned rxDcs = 0;     // a cross mode's received code
  unsigned modeByte = 0;  // byte 4 as stored, for what is Unknown
};
ChannelTones TonesOf(const ChannelRecord& record);

// "FM", "WFM", "FMN", "USB", ...: the mode as the table writes it.
std::string ModeText(const Channel& channel);
// The split partner's mode; an FM partner repeats the channel's own mode text.
std::string SplitModeText(const Channel& channel);

}  // namespace kanalkit

// What a send keeps of a channel the radio already holds. A row carries only some fields of a
// record; for a channel in use whose frequency the row keeps, every other bit stays as the
// radio holds it (tones, steps, offset, IPO, ATT, bits without a known meaning). A new channel,
// or one whose frequency the row changes, gets the whole record the row encodes, so a new
// repeater never inherits an old channel's tone. Pure: no input or output, no state.
#pragma once

#include <array>
#include <bitset>

#include "codec/record_layout.h"

namespace kanalkit {

// What a send does with a field of a channel in use whose frequency the row keeps.
enum class OnSend {
  FromRow,  // a column carries it
  Kept,     // no column carries it: the radio's value stays
  // Derived from the duplex (is_duplex): follows the row when the row changes the duplex.
  WithDuplex,
  // The split partner's mode and band: from the row only when the row is sent as a split.
  WithSplit,
  // The offset or split frequency: from the row when it is sent as a split or asks for a
  // shift in another direction than the radio holds (then the band's default), else kept.
  WithOffset,
  // The label and its flag: kept when the row has no name and the radio shows none (flag set,
  // or eight blanks); else from the row.
  WithLabel,
};

struct CarriedField {
  BitField field;  // whole bytes as {k, 7, 0}
  OnSend onSend;
};

namespace carried {
namespace rf = record_field;
inline constexpr BitField Byte(int k) { return {k, 7, 0}; }

// Every bit of the record that a send writes (bytes 6 to 11 never), exactly once.
inline constexpr std::array<CarriedField, 24 + 4 + 4 + 8> CarriedFields{{
    {rf::NMark, OnSend::FromRow},
    {rf::NameFlag, OnSend::WithLabel},
    {rf::SubBandFlag, OnSend::Kept},
    {rf::Unknown0, OnSend::Kept},
    {rf::ModeCode, OnSend::FromRow},
    {rf::DuplexCode, OnSend::FromRow},
    {rf::IsDuplexFlag, OnSend::WithDuplex},
    {rf::CwDigNarrowFlag, OnSend::Kept},
    {rf::NarrowFlag, OnSend::FromRow},
    {rf::BandCode, OnSend::Kept},  // of the frequency, which stays
    {rf::SMark, OnSend::FromRow},
    {rf::Unknown2High, OnSend::Kept},
    {rf::IpoFlag, OnSend::Kept},
    {rf::AttFlag, OnSend::Kept},
    {rf::Unknown2Low, OnSend::Kept},
    {rf::SsbStep, OnSend::Kept},
    {rf::AmStep, OnSend::Kept},
    {rf::FmStep, OnSend::Kept},
    {rf::Unknown4, OnSend::Kept},
    {rf::SplitToneFlag, OnSend::Kept},
    {rf::ToneMode, OnSend::Kept},
    {rf::Unknown5, OnSend::Kept},
    {rf::SplitModeCode, OnSend::WithSplit},
    {rf::SplitBandCode, OnSend::WithSplit},
    {Byte(12), OnSend::FromRow},  // the frequency: equal, or the record is not kept at all
    {Byte(13), OnSend::FromRow},
    {Byte(14), OnSend::FromRow},
    {Byte(15), OnSend::FromRow},
    {Byte(16), OnSend::WithOffset},
    {Byte(17), OnSend::WithOffset},
    {Byte(18), OnSend::WithOffset},
    {Byte(19), OnSend::WithOffset},
    {Byte(20), OnSend::WithLabel},
    {Byte(21), OnSend::WithLabel},
    {Byte(22), OnSend::WithLabel},
    {Byte(23), OnSend::WithLabel},
    {Byte(24), OnSend::WithLabel},
    {Byte(25), OnSend::WithLabel},
    {Byte(26), OnSend::WithLabel},
    {Byte(27), OnSend::WithLabel},
}};

// The table names every written bit once and no bit of bytes 6 to 11, and its bit fields are
// those of the layout.
constexpr bool CarriedFieldsCoverTheWrittenBytes() {
  std::array<unsigned, RecordLength> covered{};
  for (const CarriedField& c : CarriedFields) {
    const auto k = static_cast<std::size_t>(c.field.byte);
    if ((covered[k] & c.field.Mask()) != 0) return false;
    covered[k] |= c.field.Mask();
  }
  for (int k = 0; k < RecordLength; ++k) {
    const bool written = k < rf::ToneCodes || k >= rf::ToneCodes + rf::ToneCodesLength;
    if (covered[static_cast<std::size_t>(k)] != (written ? 0xFFu : 0u)) return false;
  }
  for (std::size_t i = 0; i < rf::BitFields.size(); ++i) {
    const BitField& a = rf::BitFields[i];
    const BitField& b = CarriedFields[i].field;
    if (a.byte != b.byte || a.highBit != b.highBit || a.lowBit != b.lowBit) return false;
  }
  return true;
}
static_assert(CarriedFieldsCoverTheWrittenBytes());
}  // namespace carried

using carried::CarriedFields;

// Which record bytes are known.
using RecordBytes = std::bitset<RecordLength>;

// True when the row's record keeps the frequency the radio holds (bytes 12 to 15).
bool KeepsFrequency(const ChannelRecord& held, const ChannelRecord& sent);

// The record a send leaves in a channel in use whose frequency sent keeps: held is what the
// radio holds, sent what the row encodes. Bytes of held that HeldBytesNeeded did not ask for
// are taken over as they are, whatever they hold.
ChannelRecord KeepUncarried(const ChannelRecord& held, const ChannelRecord& sent);

// Which bytes of held a send must know before it knows the record it leaves and which byte
// pairs differ, given the bytes known so far: first the frequency, then bytes 0 to 2, then
// what those decide (the label, the offset, bytes 4 and 5 of a split row, the other byte of
// a pair that changes). Nothing beyond the frequency when the frequency changes. Ask again
// after each read until no byte is missing.
RecordBytes HeldBytesNeeded(const ChannelRecord& held, const ChannelRecord& sent,
                            RecordBytes known);

// The record bytes a send writes: all but the tone codes (bytes 6 to 11).
RecordBytes SentBytes();
// The record bytes of the frequency (12 to 15), which decide whether the rest is kept.
RecordBytes FrequencyBytes();

// A channel as the radio would hold it after rows sent one by one: marked in use or not, and
// its record.
struct ChannelState {
  bool inUse = false;
  ChannelRecord record{};
};

// What a row written on its own leaves in a channel: on an empty channel or another frequency
// the row's record (the tone codes stay), else KeepUncarried. state's record must hold every
// byte of SentBytes when the channel is in use at the row's frequency.
ChannelState AfterWrite(const ChannelState& state, const ChannelRecord& sent);
// A clear marks the channel empty; its record bytes stay as they are.
ChannelState AfterClear(const ChannelState& state);

}  // namespace kanalkit

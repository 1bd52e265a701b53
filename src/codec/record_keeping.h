// What a send leaves in a channel: the one rule, as a pure function of what the radio holds and
// the rows that name the channel. A row carries only some fields of a record; for a channel in
// use whose frequency the row keeps, every other bit stays as the radio holds it (tones, steps,
// offset, IPO, ATT, bits without a known meaning). A channel written anew gets the whole record
// the row encodes, so a new repeater never inherits an old channel's tone; in a slot never
// filled the record is zeroed first and the slot marked filled, as a real radio holds it.
// Pure: no input or output, no state.
#pragma once

#include <array>
#include <bitset>
#include <span>
#include <string_view>

#include "codec/record_layout.h"

namespace kanalkit {

// What a send does with a field.
enum class OnSend {
  FromRow,  // a column carries it
  // No column carries it: an edit in place keeps the radio's value; a record written whole
  // gets the row's (the encoding's fixed value).
  Kept,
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
  // The tone and DCS codes and the clarifier: no row writes them; a slot never filled gets 0.
  NeverSent,
  // The tone flags: kept by an edit in place, clear in every record written whole.
  Cleared,
};

// One field, what a send does with it, and its name as the table tool says it (UTF-8); fields
// with the same label are told as one.
struct CarriedField {
  FieldId field;
  OnSend onSend;
  std::string_view label;
};

// Unnamed bits are told under this label.
inline constexpr std::string_view UnnamedBits = "Bits ohne bekannte Bedeutung";
inline constexpr std::string_view ToneLabel = "Ton";

// Every field of the record, in the layout's order.
inline constexpr std::array<CarriedField, FieldCount> CarriedFields{{
    {FieldId::NMark, OnSend::FromRow, "n-Marke (Name angezeigt)"},
    {FieldId::NameFlag, OnSend::WithLabel, "Name"},
    {FieldId::SubBandFlag, OnSend::Kept, UnnamedBits},
    {FieldId::Unknown0, OnSend::Kept, UnnamedBits},
    {FieldId::ModeCode, OnSend::FromRow, "Mod"},
    {FieldId::DuplexCode, OnSend::FromRow, "Duplex"},
    {FieldId::IsDuplexFlag, OnSend::WithDuplex, "Duplex-Bit"},
    {FieldId::CwDigNarrowFlag, OnSend::Kept, "CW/DIG-Schmalfilter"},
    {FieldId::NarrowFlag, OnSend::FromRow, "Mod"},
    {FieldId::BandCode, OnSend::Kept, "Band"},  // of the frequency, which stays
    {FieldId::SMark, OnSend::FromRow, "s-Marke (Suchlauf übersprungen)"},
    {FieldId::Unknown2High, OnSend::Kept, UnnamedBits},
    {FieldId::IpoFlag, OnSend::Kept, "IPO"},
    {FieldId::AttFlag, OnSend::Kept, "ATT"},
    {FieldId::Unknown2Low, OnSend::Kept, UnnamedBits},
    {FieldId::SsbStep, OnSend::Kept, "SSB/CW-Schritt"},
    {FieldId::AmStep, OnSend::Kept, "AM-Schritt"},
    {FieldId::FmStep, OnSend::Kept, "FM-Schritt"},
    {FieldId::Unknown4, OnSend::Kept, UnnamedBits},
    {FieldId::SplitToneFlag, OnSend::Kept, ToneLabel},
    {FieldId::ToneMode, OnSend::Kept, ToneLabel},
    {FieldId::Unknown5, OnSend::Kept, UnnamedBits},
    {FieldId::SplitModeCode, OnSend::WithSplit, "Duplex"},
    {FieldId::SplitBandCode, OnSend::WithSplit, "Duplex"},
    {FieldId::Unknown6, OnSend::NeverSent, UnnamedBits},
    {FieldId::ToneFlag, OnSend::Cleared, "Ton-Merker"},
    {FieldId::ToneCode, OnSend::NeverSent, ToneLabel},
    {FieldId::Unknown7, OnSend::NeverSent, UnnamedBits},
    {FieldId::RxToneFlag, OnSend::Cleared, "Ton-Merker"},
    {FieldId::RxToneCode, OnSend::NeverSent, ToneLabel},
    {FieldId::Unknown8, OnSend::NeverSent, UnnamedBits},
    {FieldId::DcsCode, OnSend::NeverSent, ToneLabel},
    {FieldId::Unknown9, OnSend::NeverSent, UnnamedBits},
    {FieldId::RxDcsCode, OnSend::NeverSent, ToneLabel},
    {FieldId::Clarifier, OnSend::NeverSent, "Clarifier"},
    {FieldId::Frequency, OnSend::FromRow, "Frequenz"},  // equal, or the record is written whole
    {FieldId::SecondValue, OnSend::WithOffset, "Ablage"},
    {FieldId::Label, OnSend::WithLabel, "Name"},
}};

// One entry per field, at its id; the fields an edit never writes are exactly bytes 6 to 11.
constexpr bool CarriedFieldsNameEveryField() {
  for (std::size_t i = 0; i < CarriedFields.size(); ++i) {
    if (CarriedFields[i].field != record_field::RecordFields[i].id) return false;
    const BitField& f = FieldOf(CarriedFields[i].field);
    const bool toneBytes = f.byte >= record_field::ToneCodes && f.byte < record_field::Frequency;
    const OnSend rule = CarriedFields[i].onSend;
    if (toneBytes != (rule == OnSend::NeverSent || rule == OnSend::Cleared)) return false;
  }
  return true;
}
static_assert(CarriedFieldsNameEveryField());

constexpr const CarriedField& CarriedFieldOf(FieldId id) {
  return CarriedFields[static_cast<std::size_t>(id)];
}

// Which record bytes are known (read, or settled by a write).
using RecordBytes = std::bitset<RecordLength>;

// True when the row's record keeps the frequency the radio holds (bytes 12 to 15).
bool KeepsFrequency(const ChannelRecord& held, const ChannelRecord& sent);

// What the radio holds of one channel: its map bits and its record, as far as it was read.
struct HeldChannel {
  bool used = false;    // the used map: the channel is in use
  bool filled = false;  // the filled map: the slot holds a valid record
  ChannelRecord record{};
  RecordBytes known;  // the bytes of record that were read
};

// One row that names the channel, as the table's rules planned it.
struct ChannelRowEffect {
  bool clears = false;
  ChannelRecord image{};  // a write: the record the row encodes
};

enum class Keeping {
  KeepUncarried,  // a channel in use at the row's frequency is edited in place
  WriteEveryRow,  // every row writes its whole record, every clear clears
};

// How the send writes the record.
enum class RecordWrite {
  None,     // not at all (no row writes it, or it ends empty)
  InPlace,  // only the fields the rows carry, on the channel the radio holds
  Whole,    // every field a row encodes; the tone codes and the clarifier stay, the flags clear
  New,      // a slot never filled: zeroed, then the row's fields; marked filled
};

struct ChannelAfterSend {
  // Held bytes the rule must know before it can say more: read them and ask again. While any
  // is missing, nothing below is settled.
  RecordBytes needed;
  bool used = false;
  bool filled = false;
  ChannelRecord record{};  // what the radio holds after the send, where known
  RecordBytes known;       // unknown bytes are held bytes nobody read and the send leaves
  RecordWrite write = RecordWrite::None;
  // The record bytes the send writes, whole pairs (bytes 2k and 2k + 1): those that change,
  // and in a record written whole those it writes without reading them first.
  RecordBytes written;
  bool usedChanges = false;
  bool filledChanges = false;

  bool Settled() const { return needed.none(); }
  bool Changes() const { return written.any() || usedChanges || filledChanges; }
  // The send clears a channel that was in use; the record stays.
  bool Clears() const { return usedChanges && !used; }
};

// The channel after the rows that name it, in order. Only the decisions the rows need are made
// from held; a clear marks the channel empty (the rows never clear channel 1), and a channel
// that ends empty keeps its record bytes and filled bit as they were.
ChannelAfterSend AfterSend(const HeldChannel& held, std::span<const ChannelRowEffect> rows,
                           Keeping keeping);

// The send's steps one by one, for the upload until it reads the filled map: the same table's
// edit in place, and the whole record for everything else, bytes 6 to 11 never written.
// held is what the radio holds, sent what the row encodes; bytes of held that HeldBytesNeeded
// did not ask for are taken over as they are.
ChannelRecord KeepUncarried(const ChannelRecord& held, const ChannelRecord& sent);
// Which bytes of held the edit in place must know, given those known so far: first the
// frequency, then bytes 0 to 2, then what those decide. Ask again after each read.
RecordBytes HeldBytesNeeded(const ChannelRecord& held, const ChannelRecord& sent,
                            RecordBytes known);
RecordBytes SentBytes();       // all but the tone codes (bytes 6 to 11)
RecordBytes FrequencyBytes();  // bytes 12 to 15
struct ChannelState {
  bool inUse = false;
  ChannelRecord record{};
};
ChannelState AfterWrite(const ChannelState& state, const ChannelRecord& sent);
ChannelState AfterClear(const ChannelState& state);

}  // namespace kanalkit

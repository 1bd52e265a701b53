#include "codec/record_keeping.h"

namespace kanalkit {

namespace {

namespace rf = record_field;

bool RangeKnown(RecordBytes known, int first, int length) {
  for (int k = first; k < first + length; ++k) {
    if (!known[static_cast<std::size_t>(k)]) return false;
  }
  return true;
}

void Want(RecordBytes& bytes, int first, int length) {
  for (int k = first; k < first + length; ++k) bytes.set(static_cast<std::size_t>(k));
}

bool ShowsNoLabel(const ChannelRecord& record) {
  if (rf::NameFlag.Get(record) == 1) return true;
  for (int k = rf::Name; k < rf::Name + rf::NameLength; ++k) {
    if (record[static_cast<std::size_t>(k)] != ' ') return false;
  }
  return true;
}

// Which of the rules take the row's value; held's name bytes are read only when the label
// rule needs them (labelFromRow is then known).
struct Choices {
  bool duplexChanged;
  bool sentAsSplit;
  bool offsetFromRow;
  bool labelFromRow;
};

Choices ChoicesOf(const ChannelRecord& held, const ChannelRecord& sent) {
  Choices c{};
  c.duplexChanged = rf::DuplexCode.Get(sent) != rf::DuplexCode.Get(held);
  c.sentAsSplit = rf::DuplexCode.Get(sent) == duplex_code::Split;
  // A row without a shift (simplex, or a split the sub-band rule sends without one) keeps the
  // stored offset; a shift in another direction gets the band's default, as a new channel.
  const unsigned sentDuplex = rf::DuplexCode.Get(sent);
  const bool sentShift = sentDuplex == duplex_code::ShiftDown || sentDuplex == duplex_code::ShiftUp;
  c.offsetFromRow = c.sentAsSplit || (sentShift && c.duplexChanged);
  c.labelFromRow = rf::NameFlag.Get(sent) == 0 || !ShowsNoLabel(held);
  return c;
}

bool FromRow(OnSend rule, const Choices& c) {
  switch (rule) {
    case OnSend::FromRow:
      return true;
    case OnSend::Kept:
      return false;
    case OnSend::WithDuplex:
      return c.duplexChanged;
    case OnSend::WithSplit:
      return c.sentAsSplit;
    case OnSend::WithOffset:
      return c.offsetFromRow;
    case OnSend::WithLabel:
      return c.labelFromRow;
  }
  return true;
}

}  // namespace

bool KeepsFrequency(const ChannelRecord& held, const ChannelRecord& sent) {
  return LoadBig32(held, rf::Frequency) == LoadBig32(sent, rf::Frequency);
}

ChannelRecord KeepUncarried(const ChannelRecord& held, const ChannelRecord& sent) {
  const Choices choices = ChoicesOf(held, sent);
  ChannelRecord result = held;
  for (const CarriedField& c : CarriedFields) {
    if (FromRow(c.onSend, choices)) c.field.Set(result, c.field.Get(sent));
  }
  return result;
}

RecordBytes HeldBytesNeeded(const ChannelRecord& held, const ChannelRecord& sent,
                            RecordBytes known) {
  RecordBytes needed = FrequencyBytes();
  if (!RangeKnown(known, rf::Frequency, 4) || !KeepsFrequency(held, sent)) return needed;
  Want(needed, 0, 3);  // the mode, duplex, marks and label flag; byte 2 holds the s mark
  if (!RangeKnown(known, 0, 3)) return needed;

  // Whether the row's label is taken: a row with a name, or a radio with a label to replace.
  if (rf::NameFlag.Get(sent) == 0 || rf::NameFlag.Get(held) == 0) Want(needed, rf::Name, 8);
  const Choices choices = ChoicesOf(held, sent);
  if (choices.offsetFromRow) Want(needed, rf::SecondValue, 4);
  if (choices.sentAsSplit) Want(needed, 4, 2);
  if (!RangeKnown(known, rf::Name, 8) && needed[rf::Name]) return needed;

  // A pair that changes is written whole: its other byte must be known too.
  const ChannelRecord result = KeepUncarried(held, sent);
  for (int k = 0; k < RecordLength; k += 2) {
    const auto a = static_cast<std::size_t>(k), b = a + 1;
    if ((known[a] && result[a] != held[a]) || (known[b] && result[b] != held[b])) {
      needed.set(a);
      needed.set(b);
    }
  }
  return needed;
}

RecordBytes FrequencyBytes() {
  RecordBytes bytes;
  Want(bytes, rf::Frequency, 4);
  return bytes;
}

RecordBytes SentBytes() {
  RecordBytes bytes;
  bytes.set();
  for (int k = rf::ToneCodes; k < rf::ToneCodes + rf::ToneCodesLength; ++k)
    bytes.reset(static_cast<std::size_t>(k));
  return bytes;
}

ChannelState AfterWrite(const ChannelState& state, const ChannelRecord& sent) {
  if (state.inUse && KeepsFrequency(state.record, sent))
    return {true, KeepUncarried(state.record, sent)};
  ChannelState written{true, sent};
  for (int k = rf::ToneCodes; k < rf::ToneCodes + rf::ToneCodesLength; ++k)
    written.record[static_cast<std::size_t>(k)] = state.record[static_cast<std::size_t>(k)];
  return written;
}

ChannelState AfterClear(const ChannelState& state) { return {false, state.record}; }

}  // namespace kanalkit

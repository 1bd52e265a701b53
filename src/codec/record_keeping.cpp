#include "codec/record_keeping.h"

#include <algorithm>

namespace kanalkit {

namespace {

namespace rf = record_field;

bool ShowsNoLabel(const ChannelRecord& record) {
  if (rf::NameFlag.Get(record) == 1) return true;
  for (int k = rf::Name; k < rf::Name + rf::NameLength; ++k) {
    if (record[static_cast<std::size_t>(k)] != ' ') return false;
  }
  return true;
}

// Which of the conditional rules take the row's value in an edit in place.
struct Choices {
  bool duplexChanged = false;
  // is_duplex is the row's: the duplex changes, or the radio holds a pair no real record shows
  // (a shift without the bit, or simplex with it, as an older send left bands 0, 4 and 5).
  bool isDuplexFromRow = false;
  bool sentAsSplit = false;
  bool offsetFromRow = false;
  bool labelFromRow = false;
};

// held's bytes 0 and 1 must be known, and its label too when the row has no name and the radio
// has a label of its own (LabelDecisionNeedsBytes).
Choices ChoicesOf(const ChannelRecord& held, const ChannelRecord& sent) {
  Choices c;
  const unsigned sentDuplex = rf::DuplexCode.Get(sent);
  const unsigned heldDuplex = rf::DuplexCode.Get(held);
  c.duplexChanged = sentDuplex != heldDuplex;
  const bool heldShift = heldDuplex == duplex_code::ShiftDown || heldDuplex == duplex_code::ShiftUp;
  const bool heldPairOdd =
      heldDuplex != duplex_code::Split && (rf::IsDuplexFlag.Get(held) == 1) != heldShift;
  c.isDuplexFromRow = c.duplexChanged || heldPairOdd;
  c.sentAsSplit = sentDuplex == duplex_code::Split;
  // A row without a shift (simplex) keeps the stored offset; a shift in another direction gets
  // the band's default, as a new channel.
  const bool sentShift = sentDuplex == duplex_code::ShiftDown || sentDuplex == duplex_code::ShiftUp;
  c.offsetFromRow = c.sentAsSplit || (sentShift && c.duplexChanged);
  c.labelFromRow = rf::NameFlag.Get(sent) == 0 || !ShowsNoLabel(held);
  return c;
}

bool LabelDecisionNeedsBytes(const ChannelRecord& held, const ChannelRecord& sent) {
  return rf::NameFlag.Get(sent) == 1 && rf::NameFlag.Get(held) == 0;
}

enum class Source { Row, Held, Zero };

Source SourceOf(OnSend rule, RecordWrite write, const Choices& c) {
  switch (write) {
    case RecordWrite::New:
      return rule == OnSend::NeverSent || rule == OnSend::Cleared ? Source::Zero : Source::Row;
    case RecordWrite::Whole:
      return rule == OnSend::NeverSent ? Source::Held
             : rule == OnSend::Cleared ? Source::Zero
                                       : Source::Row;
    case RecordWrite::InPlace:
    case RecordWrite::None:
      break;
  }
  switch (rule) {
    case OnSend::FromRow:
      return Source::Row;
    case OnSend::Kept:
    case OnSend::NeverSent:
    case OnSend::Cleared:
      return Source::Held;
    case OnSend::WithDuplex:
      return c.isDuplexFromRow ? Source::Row : Source::Held;
    case OnSend::WithSplit:
      return c.sentAsSplit ? Source::Row : Source::Held;
    case OnSend::WithOffset:
      return c.offsetFromRow ? Source::Row : Source::Held;
    case OnSend::WithLabel:
      return c.labelFromRow ? Source::Row : Source::Held;
  }
  return Source::Row;
}

// Per byte, the bits a write takes from the row and those it keeps; the rest become 0.
struct Masks {
  std::array<std::uint8_t, RecordLength> row{};
  std::array<std::uint8_t, RecordLength> held{};
};

Masks MasksOf(RecordWrite write, const Choices& c) {
  Masks m;
  for (const CarriedField& carried : CarriedFields) {
    const BitField& f = FieldOf(carried.field);
    const Source source = SourceOf(carried.onSend, write, c);
    for (int k = f.byte; k < f.byte + f.bytes; ++k) {
      const auto i = static_cast<std::size_t>(k);
      if (source == Source::Row) m.row[i] |= f.MaskAt(k);
      if (source == Source::Held) m.held[i] |= f.MaskAt(k);
    }
  }
  return m;
}

// The bytes of the fields every edit in place takes from the row: what it compares first.
RecordBytes UnconditionalRowBytes() {
  RecordBytes bytes;
  for (const CarriedField& carried : CarriedFields) {
    if (carried.onSend != OnSend::FromRow) continue;
    const BitField& f = FieldOf(carried.field);
    for (int k = f.byte; k < f.byte + f.bytes; ++k) bytes.set(static_cast<std::size_t>(k));
  }
  return bytes;
}

RecordBytes BytesOf(const BitField& f) {
  RecordBytes bytes;
  for (int k = f.byte; k < f.byte + f.bytes; ++k) bytes.set(static_cast<std::size_t>(k));
  return bytes;
}

// The channel as the rows leave it so far.
struct State {
  bool used;
  bool filled;
  ChannelRecord record;
  RecordBytes known;
};

// One write onto the state; the bytes it must know first when it cannot yet.
RecordBytes Write(State& s, const ChannelRecord& image, Keeping keeping, RecordWrite& write) {
  const RecordBytes missing = ~s.known;
  RecordWrite how = RecordWrite::Whole;
  Choices choices;
  RecordBytes undecided;
  if (!s.filled) {
    how = RecordWrite::New;
  } else if (keeping == Keeping::KeepUncarried && s.used) {
    const RecordBytes frequency = BytesOf(rf::FrequencyField) & missing;
    if (frequency.any()) return frequency;
    if (KeepsFrequency(s.record, image)) {
      how = RecordWrite::InPlace;
      // The fields every edit takes from the row hold the choices' inputs (bytes 0 and 1).
      if (const RecordBytes first = UnconditionalRowBytes() & missing; first.any()) return first;
      // Whether the radio shows a label of its own needs its label; until it is read, the rest
      // is asked for as if the row's label were taken (only the label's bytes depend on it).
      if (LabelDecisionNeedsBytes(s.record, image)) undecided = BytesOf(rf::LabelField) & missing;
      choices = ChoicesOf(s.record, image);
      if (undecided.any()) choices.labelFromRow = true;
    }
  }
  const Masks masks = MasksOf(how, choices);
  RecordBytes needed = undecided;
  for (std::size_t k = 0; k < RecordLength; ++k) {
    if (s.known[k] || masks.held[k] == 0xFF) continue;
    // A byte that mixes kept bits with others; in an edit in place also every byte that may
    // change, so that only what changes is written.
    if (masks.held[k] != 0 || how == RecordWrite::InPlace) needed.set(k);
  }
  if (needed.any()) return needed;
  for (std::size_t k = 0; k < RecordLength; ++k) {
    if (masks.held[k] == 0xFF) continue;
    s.record[k] =
        static_cast<std::uint8_t>((s.record[k] & masks.held[k]) | (image[k] & masks.row[k]));
    s.known.set(k);
  }
  s.used = true;
  s.filled = true;
  write = std::max(write, how);
  return {};
}

}  // namespace

bool KeepsFrequency(const ChannelRecord& held, const ChannelRecord& sent) {
  return LoadBig32(held, rf::Frequency) == LoadBig32(sent, rf::Frequency);
}

ChannelAfterSend AfterSend(const HeldChannel& held, std::span<const ChannelRowEffect> rows,
                           Keeping keeping) {
  ChannelAfterSend after;
  State s{held.used, held.filled, held.record, held.known};
  RecordWrite write = RecordWrite::None;
  for (const ChannelRowEffect& row : rows) {
    if (row.clears) {
      s.used = false;
      continue;
    }
    after.needed = Write(s, row.image, keeping, write);
    if (after.needed.any()) return after;
  }
  if (!s.used) {
    // Records nobody can see are not worth the wear: only the used bit changes.
    after.used = false;
    after.filled = held.filled;
    after.record = held.record;
    after.known = held.known;
    after.usedChanges = held.used;
    return after;
  }
  // A pair is written when a byte of it changes, or, in a record written whole, when a byte
  // was settled without reading what it replaces; both its bytes must then be known.
  RecordBytes needed;
  for (std::size_t k = 0; k < RecordLength; k += 2) {
    bool writes = false;
    for (std::size_t i = k; i < k + 2; ++i) {
      if (!s.known[i]) continue;
      if (held.known[i]) {
        writes = writes || s.record[i] != held.record[i];
      } else if (write == RecordWrite::InPlace) {
        needed.set(i);  // settled by the row: read what it replaces, so as not to write it again
      } else {
        writes = true;
      }
    }
    if (!writes) continue;
    after.written.set(k);
    after.written.set(k + 1);
    for (std::size_t i = k; i < k + 2; ++i) {
      if (!s.known[i]) needed.set(i);
    }
  }
  if (needed.any()) {
    after.needed = needed;
    after.written.reset();
    return after;
  }
  after.used = true;
  after.filled = true;
  after.record = s.record;
  after.known = s.known;
  after.write = write;
  after.usedChanges = !held.used;
  after.filledChanges = !held.filled;
  return after;
}

ChannelRecord KeepUncarried(const ChannelRecord& held, const ChannelRecord& sent) {
  const Masks masks = MasksOf(RecordWrite::InPlace, ChoicesOf(held, sent));
  ChannelRecord result = held;
  for (std::size_t k = 0; k < RecordLength; ++k)
    result[k] = static_cast<std::uint8_t>((held[k] & masks.held[k]) | (sent[k] & masks.row[k]));
  return result;
}

RecordBytes HeldBytesNeeded(const ChannelRecord& held, const ChannelRecord& sent,
                            RecordBytes known) {
  HeldChannel channel{true, true, held, known};
  const ChannelRowEffect row{false, sent};
  const ChannelAfterSend after =
      AfterSend(channel, std::span<const ChannelRowEffect>(&row, 1), Keeping::KeepUncarried);
  RecordBytes needed = known | after.needed;
  // A record written whole needs nothing beyond the frequency here: bytes 6 to 11 stay.
  if (after.Settled() && after.write != RecordWrite::InPlace) return FrequencyBytes() & ~known;
  return needed & SentBytes();
}

RecordBytes FrequencyBytes() { return BytesOf(rf::FrequencyField); }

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

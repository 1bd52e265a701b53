/*
 * Works out channel by channel what sending a table would change in a radio, and words it in
 * German. ReadTableRows groups the rows by channel number, and HeldRadioOf builds the radio's
 * state from a memory image or from a readout grouped the same way. PreviewChannel folds a
 * channel's rows onto its held state through AfterSend and settles its fate, which SendCounts::Add
 * tallies and DescribeChange puts into lines. Changes are looked for twice: on decoded channels
 * for what the columns show, and on the raw record bits for the rest.
 */
#include "send_preview.h"

#include <optional>

#include "chirp_csv.h"
#include "codec/channel.h"
#include "held_settings.h"
#include "row_review.h"
#include "table/row_plan.h"
#include "table/table_reading.h"
#include "table/text_rules.h"

namespace kanalkit {

namespace {

namespace rf = record_field;

// Outer blanks are trimmed, so two names that differ only there compare as equal in
// ColumnDifferences.
std::string NameText(const Channel& c) {
  return c.name ? Quoted(std::string(TrimBlanks(*c.name))) : std::string("kein Name");
}

// The shift offset is left out on purpose of the column text: a changed offset is no column
// difference and is reported by Beyond instead.
std::string DuplexOf(const Channel& c) {
  switch (c.duplex) {
    case Duplex::Simplex:
      return "simplex";
    case Duplex::ShiftDown:
      return "-R";
    case Duplex::ShiftUp:
      return "+R";
    case Duplex::Split:
      break;
  }
  return "Split " + (c.splitFrequency ? UnitsToMhzText(*c.splitFrequency) : std::string("?")) +
         " " + SplitModeText(c);
}

std::string FrequencyText(const Channel& c) {
  return c.frequency ? UnitsToMhzText(*c.frequency) : std::string("keine gültige Frequenz");
}

std::string Mark(bool on) { return on ? "an" : "aus"; }

// Each column that differs, "Frequenz 145.5 MHz → 145.525 MHz".
std::vector<std::string> ColumnDifferences(const Channel& a, const Channel& b) {
  std::vector<std::string> out;
  // Compares the texts, not the values behind them: a difference that the wording does not show is
  // not listed.
  auto compare = [&](std::string_view what, const std::string& x, const std::string& y) {
    if (x != y) out.push_back(std::string(what) + " " + x + " → " + y);
  };
  compare(CarriedFieldOf(FieldId::Frequency).label, FrequencyText(a), FrequencyText(b));
  compare(CarriedFieldOf(FieldId::ModeCode).label, ModeText(a), ModeText(b));
  compare(CarriedFieldOf(FieldId::DuplexCode).label, DuplexOf(a), DuplexOf(b));
  compare(CarriedFieldOf(FieldId::Label).label, NameText(a), NameText(b));
  compare(CarriedFieldOf(FieldId::NMark).label, Mark(a.nameMark), Mark(b.nameMark));
  compare(CarriedFieldOf(FieldId::SMark).label, Mark(a.skipMark), Mark(b.skipMark));
  return out;
}

// The record holds an index into the step table that belongs to the given field. An index past the
// end of that table is shown as a bare number instead of being looked up.
std::string StepOf(FieldId id, const ChannelRecord& r) {
  const unsigned index = FieldOf(id).Get(r);
  std::optional<int> units;
  if (id == FieldId::FmStep && index < FmSteps.size()) units = FmSteps[index];
  if (id == FieldId::AmStep && index < AmSteps.size()) units = AmSteps[index];
  if (id == FieldId::SsbStep && index < SsbSteps.size()) units = SsbSteps[index];
  return units ? OffsetText(*units) : "Index " + std::to_string(index);
}

// Reads the second value as an offset. That holds only for records that are not split, so Beyond
// skips this field when either side is a split.
std::string OffsetOf(const ChannelRecord& r) {
  const std::uint32_t offset = LoadBig32(r, rf::SecondValue);
  return offset == 0 ? std::string("keine") : OffsetText(offset);
}

// A column carries it (or it follows one): said among the columns, not here.
bool ShownByColumns(const CarriedField& c) {
  switch (c.onSend) {
    case OnSend::FromRow:
    case OnSend::WithLabel:
    case OnSend::WithSplit:
    case OnSend::WithDuplex:
      return true;
    default:
      return c.field == FieldId::BandCode;  // follows the frequency
  }
}

// What changes of what no column shows, by the carried fields' labels, in the table's order,
// each label once: "Ton TSQL 103.5 Hz → aus", "FM-Schritt 25 kHz → 12.5 kHz", ...
std::vector<std::string> Beyond(const ChannelRecord& held, const ChannelRecord& after) {
  std::vector<std::string> out;
  std::vector<std::string_view> said;
  // One split side is enough: the same bytes then hold a partner frequency in that record, and
  // wording them as an offset would be wrong.
  const bool split = rf::DuplexCode.Get(held) == duplex_code::Split ||
                     rf::DuplexCode.Get(after) == duplex_code::Split;
  for (const CarriedField& c : CarriedFields) {
    if (ShownByColumns(c)) continue;
    const BitField& f = FieldOf(c.field);
    bool differs = false;
    for (int k = f.byte; k < f.byte + f.bytes; ++k) {
      const auto i = static_cast<std::size_t>(k);
      // XOR leaves the bits that differ, and the mask drops those of neighbouring fields in the
      // same byte. With held 0x12 and after 0x16 the XOR is 0x04; a field whose mask is 0x03 has
      // not changed, one whose mask is 0x0C has.
      differs = differs || ((held[i] ^ after[i]) & f.MaskAt(k)) != 0;
    }
    if (!differs) continue;
    bool seen = false;
    // Several fields may share a label, and the first one that differs speaks for them all.
    for (std::string_view s : said) seen = seen || s == c.label;
    if (seen) continue;
    const std::string label(c.label);
    std::string text;
    switch (c.field) {
      case FieldId::ToneMode:
      case FieldId::SplitToneFlag:
      case FieldId::ToneCode:
      case FieldId::RxToneCode:
      case FieldId::DcsCode:
      case FieldId::RxDcsCode:
        // Codes the tone mode does not use change nothing the radio does.
        if (ToneSummary(held) == ToneSummary(after)) continue;
        text = label + " " + ToneSummary(held) + " → " + ToneSummary(after);
        break;
      case FieldId::SsbStep:
      case FieldId::AmStep:
      case FieldId::FmStep:
        text = label + " " + StepOf(c.field, held) + " → " + StepOf(c.field, after);
        break;
      case FieldId::IpoFlag:
      case FieldId::AttFlag:
      case FieldId::CwDigNarrowFlag:
      case FieldId::ToneFlag:
      case FieldId::RxToneFlag:
        text = label + " " + Mark(f.Get(held) != 0) + " → " + Mark(f.Get(after) != 0);
        break;
      case FieldId::SecondValue:
        if (split) continue;  // the split partner is a column
        text = label + " " + OffsetOf(held) + " → " + OffsetOf(after);
        break;
      default:
        // No wording for the values of this field: the label alone says that something changes.
        text = label;
        break;
    }
    said.push_back(c.label);
    out.push_back(text);
  }
  return out;
}

}  // namespace

TableRows ReadTableRows(ByteSource& source, ReportLines* refusals) {
  TableRows table;
  TableReading reading(source);
  std::string line;
  if (!reading.ReadFirstLine(line)) return table;
  RowPlan plan;
  while (reading.Next(line, plan)) {
    // A readout writes channel 1 empty when it is; the upload refuses to clear it, but here it
    // is simply a channel not in use.
    const bool emptyChannelOne = plan.action == RowAction::Refuse && plan.fields.separators == 8 &&
                                 plan.fields.incomplete &&
                                 ChannelNumberOf(plan.fields[Column::Number]) == 1;
    // Has to come before the switch, or the row would be counted and reported as refused. It also
    // adds no clearing row: the channel simply stays without rows.
    if (emptyChannelOne) continue;
    switch (plan.action) {
      case RowAction::Skip:
        break;
      case RowAction::Refuse:
        // Counted even when no place for the messages is given.
        ++table.refused;
        if (refusals != nullptr)
          refusals->Say(reading.LineNumber(),
                        "das Senden weist diese Zeile ab (" + plan.reason + ")");
        break;
      case RowAction::Clear:
      case RowAction::Write: {
        const auto n = static_cast<std::size_t>(plan.channel);
        // The rows stay in file order, which the fold in AfterSend depends on. decidingLine is
        // overwritten by later rows and so ends at the last one; 0 means that no row writes or
        // clears the channel.
        table.rows[n].push_back({plan.action == RowAction::Clear, plan.image});
        table.decidingLine[n] = reading.LineNumber();
        break;
      }
    }
  }
  return table;
}

HeldRadio HeldRadioOf(const ChannelMemoryImage& memory) {
  HeldRadio radio;
  radio.records = true;
  for (int n = 1; n <= ChannelCount; ++n)
    radio.channels[static_cast<std::size_t>(n)] = HeldChannelOf(memory, n);
  return radio;
}

HeldRadio HeldRadioOf(const TableRows& readout) {
  HeldRadio radio;
  for (int n = 1; n <= ChannelCount; ++n) {
    const auto& rows = readout.rows[static_cast<std::size_t>(n)];
    HeldChannel& held = radio.channels[static_cast<std::size_t>(n)];
    // Set for channels without a row too, because PreviewChannel needs a settled channel.
    held.known.set();
    // Only the last row counts. Without rows, or when the last one clears, the channel stays
    // unused with its default record.
    if (rows.empty() || rows.back().clears) continue;
    held.used = held.filled = true;
    held.record = rows.back().image;
    // The readout's own rows encode no tone flags; the table cannot say more.
  }
  return radio;
}

ChannelPreview PreviewChannel(const HeldChannel& held, const std::vector<ChannelRowEffect>& rows) {
  ChannelPreview p;
  p.held = held;
  // Without rows the held state is copied to the after side, and fate keeps its default,
  // Untouched.
  if (rows.empty()) {
    p.after.used = held.used;
    p.after.filled = held.filled;
    p.after.record = held.record;
    p.after.known = held.known;
    return p;
  }
  p.after = AfterSend(held, rows, Keeping::KeepUncarried);
  // Clearing is tested first; what remains is a channel written or left alone. An empty row for a
  // channel that is not in use is no clearing and ends as Unchanged.
  if (p.after.Clears()) {
    p.fate = ChannelFate::Cleared;
  } else if (p.after.used && (p.after.write == RecordWrite::Whole ||
                              p.after.write == RecordWrite::New || p.after.Changes())) {
    // A record written whole is written, whatever it held: the send does not read it first.
    p.fate = ChannelFate::Written;
  } else {
    p.fate = ChannelFate::Unchanged;
  }
  return p;
}

void SendCounts::Add(const ChannelPreview& p) {
  switch (p.fate) {
    case ChannelFate::Untouched:
      // Adds the flag as 0 or 1, so channels that are neither named nor in use do not count.
      untouched += p.held.used;
      break;
    case ChannelFate::Unchanged:
      ++unchanged;
      break;
    case ChannelFate::Written:
      ++written;
      break;
    case ChannelFate::Cleared:
      ++cleared;
      break;
  }
}

std::string CountsText(const SendCounts& c) {
  // Cleared channels are mentioned only when there are some: 3 written, 206 unchanged and 0
  // cleared give "3 Kanäle geschrieben, 206 unverändert".
  std::string text = c.written == 0 ? std::string("kein Kanal geschrieben")
                                    : Counted(c.written, "Kanal", "Kanäle") + " geschrieben";
  text += ", " + std::to_string(c.unchanged) + " unverändert";
  if (c.cleared > 0) text += ", " + std::to_string(c.cleared) + " gelöscht";
  return text;
}

std::vector<std::string> DescribeChange(const ChannelPreview& p, bool recordsKnown) {
  std::vector<std::string> lines;
  const Channel was = DecodeChannelRecord(p.held.record);
  switch (p.fate) {
    case ChannelFate::Untouched:
    case ChannelFate::Unchanged:
      return lines;
    case ChannelFate::Cleared:
      lines.push_back("wird gelöscht (war " + DescribeHeldChannel(was) + ")");
      return lines;
    case ChannelFate::Written:
      break;
  }
  const Channel now = DecodeChannelRecord(p.after.record);
  // An unused channel has no earlier state worth comparing, so the new one is described in full.
  if (!p.held.used) {
    lines.push_back("neu: " + DescribeHeldChannel(now));
    return lines;
  }
  std::vector<std::string> columns = ColumnDifferences(was, now);
  // The channel is in use but its place is not marked as filled, so the record is built afresh.
  // The line already says that tones, steps and offset start over, and the bit comparison is
  // skipped.
  if (p.after.write == RecordWrite::New) {
    lines.push_back(
        (columns.empty() ? std::string() : Joined(columns) + "; ") +
        "wird neu angelegt: der Speicherplatz ist nicht als gefüllt markiert (Töne, Schritte und "
        "Ablage wie bei einem neuen Kanal)");
    return lines;
  }
  const bool whole = p.after.write == RecordWrite::Whole;
  if (columns.empty()) {
    // Only a record written whole, or bytes no column shows (a label of bytes the radio shows
    // as blanks), can change then.
    lines.push_back(whole ? "wird ganz neu geschrieben (eine frühere Zeile löscht ihn)"
                          : "ändert, was keine Spalte zeigt");
  } else {
    lines.push_back(Joined(columns));
  }
  // Without the record file the held record was itself encoded from a table row, so its bits
  // outside the columns say nothing about the radio.
  if (!recordsKnown) return lines;
  const std::vector<std::string> beyond = Beyond(p.held.record, p.after.record);
  if (beyond.empty()) return lines;
  // Matters only for a record written whole, where it tells a reset caused by a new frequency from
  // one caused by an earlier clearing row.
  const bool moved = !KeepsFrequency(p.held.record, p.after.record);
  lines.push_back(std::string("  ") +
                  (!whole  ? "außerdem: "
                   : moved ? "die neue Frequenz setzt zurück: "
                           : "das Neuschreiben setzt zurück: ") +
                  Joined(beyond));
  return lines;
}

}  // namespace kanalkit

/*
 * Compares two tables by the records their rows would write. Each table is first reduced to one
 * entry per channel, the last row that counts, and then the channels are walked in ascending
 * order, so the order of rows in either table does not matter. Differences come from the decoded
 * channels as texts. Where the record file is given and the frequency changes, the raw bit fields
 * are compared as well, since they hold settings that no row carries.
 */
#include "table_diff.h"

#include <array>
#include <optional>
#include <vector>

#include "chirp_csv.h"
#include "codec/channel.h"
#include "codec/record_keeping.h"
#include "held_settings.h"
#include "row_review.h"
#include "table/row_plan.h"
#include "table/table_format.h"
#include "table/table_reading.h"
#include "table/text_rules.h"

namespace kanalkit {

namespace {

namespace rf = record_field;

// What a table says of one channel: the row that decides it (the last one), and the record
// that row writes, or that it clears the channel.
struct Entry {
  long line = 0;
  // Not the same as having no entry: a cleared channel is one the send empties, a channel without
  // an entry is one it leaves alone.
  bool cleared = false;
  ChannelRecord image{};
};
using Entries = std::array<std::optional<Entry>, ChannelCount + 1>;

// Reads a table as the upload reads it; refused lines are said and left out.
Entries Read(ByteSource& source, ReportLines& lines, int& refused) {
  // Indexed by channel number, so slot 0 stays empty.
  Entries entries;
  TableReading reading(source);
  std::string line;
  if (!reading.ReadFirstLine(line)) return entries;
  RowPlan plan;
  while (reading.Next(line, plan)) {
    // A readout writes channel 1 empty when it is; the upload refuses to clear it, but here
    // it is simply a channel not in use.
    const bool emptyChannelOne = plan.action == RowAction::Refuse && plan.fields.separators == 8 &&
                                 plan.fields.incomplete &&
                                 ChannelNumberOf(plan.fields[Column::Number]) == 1;
    if (emptyChannelOne) {
      // Handled before the switch, so the row is neither reported nor counted as refused. It
      // replaces an earlier entry for channel 1, and its zero image is never decoded because
      // cleared is set.
      entries[1] = Entry{reading.LineNumber(), true, {}};
      continue;
    }
    switch (plan.action) {
      case RowAction::Skip:
        break;
      case RowAction::Refuse:
        ++refused;
        lines.Say(reading.LineNumber(), "das Senden weist diese Zeile ab (" + plan.reason + ")");
        break;
      case RowAction::Clear:
      case RowAction::Write:
        // Overwriting is what makes the last row win.
        entries[static_cast<std::size_t>(plan.channel)] =
            Entry{reading.LineNumber(), plan.action == RowAction::Clear, plan.image};
        break;
    }
  }
  return entries;
}

// Names that differ only in the blanks trimmed here count as equal. A missing name and an empty
// one stay different, since the empty one is shown as a pair of quotes.
std::string NameText(const Channel& c) {
  return c.name ? Quoted(std::string(TrimBlanks(*c.name))) : std::string("kein Name");
}

// For a split the text includes its frequency and mode, so a change in either alone shows as a
// difference. The shift texts leave out the offset, which Resets compares instead.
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

// Each carried field that differs, "Frequenz 145.5 MHz → 145.525 MHz".
std::vector<std::string> Differences(const Channel& a, const Channel& b) {
  // Texts are compared and not values, so two channels that would read the same give no entry. An
  // empty result means there is nothing to report for the channel.
  std::vector<std::string> out;
  auto compare = [&](const char* what, const std::string& x, const std::string& y) {
    if (x != y) out.push_back(std::string(what) + " " + x + " → " + y);
  };
  compare("Frequenz", FrequencyText(a), FrequencyText(b));
  compare("Mod", ModeText(a), ModeText(b));
  compare("Duplex", DuplexOf(a), DuplexOf(b));
  compare("Name", NameText(a), NameText(b));
  compare("n-Marke (Name angezeigt)", Mark(a.nameMark), Mark(b.nameMark));
  compare("s-Marke (Suchlauf übersprungen)", Mark(a.skipMark), Mark(b.skipMark));
  return out;
}

// The step table is chosen by the field's lowest bit alone, which relies on the three step fields
// differing there. An index past the end of its table is shown as a number: with five steps, index
// 6 gives "Index 6".
std::string StepOf(const BitField& field, const ChannelRecord& r) {
  const unsigned index = field.Get(r);
  std::optional<int> units;
  if (field.lowBit == rf::FmStep.lowBit) {
    if (index < FmSteps.size()) units = FmSteps[index];
  } else if (field.lowBit == rf::AmStep.lowBit) {
    if (index < AmSteps.size()) units = AmSteps[index];
  } else if (index < SsbSteps.size()) {
    units = SsbSteps[index];
  }
  return units ? OffsetText(*units) : "Index " + std::to_string(index);
}

std::string ToneOf(const ChannelRecord& r) {
  const HeldSettings held = HeldSettingsOf(r, static_cast<int>(rf::ModeCode.Get(r)));
  // No recognised tone is "aus" only when byte 4 is zero. Otherwise the raw value is shown, such
  // as "Byte 4 = 3", so that a reset of it does not go unnoticed.
  if (held.tone.empty()) return r[4] == 0 ? "aus" : "Byte 4 = " + std::to_string(r[4]);
  if (held.tone == "Tone") return "Tone " + held.rToneFreq + " Hz";
  if (held.tone == "TSQL") return "TSQL " + held.cToneFreq + " Hz";
  if (held.tone == "DTCS") return "DCS " + held.dtcsCode;
  return "Kreuzbetrieb " + held.crossMode;
}

// What a send that writes the channel anew resets of what the radio holds: the fields no row
// carries (the send's table of carried fields), by their names.
std::vector<std::string> Resets(const ChannelRecord& held, const ChannelRecord& sent) {
  std::vector<std::string> out;
  bool tone = false;
  bool unnamed = false;
  for (const CarriedField& c : CarriedFields) {
    const BitField& f = c.field;
    // Only what a kept channel would keep; the offset is said once below.
    if (c.onSend != OnSend::Kept || f.Get(held) == f.Get(sent)) continue;
    // Fields are matched by their position in the record: byte, highest bit and lowest bit.
    auto is = [&](const BitField& g) {
      return f.byte == g.byte && f.highBit == g.highBit && f.lowBit == g.lowBit;
    };
    // Only noted here, because both fields belong to one setting: if both change, a single "Ton"
    // entry is put at the front after the loop.
    if (is(rf::ToneMode) || is(rf::SplitToneFlag)) {
      tone = true;
    } else if (is(rf::SsbStep) || is(rf::AmStep) || is(rf::FmStep)) {
      const char* name = is(rf::FmStep)   ? "FM-Schritt"
                         : is(rf::AmStep) ? "AM-Schritt"
                                          : "SSB/CW-Schritt";
      out.push_back(std::string(name) + " " + StepOf(f, held) + " → " + StepOf(f, sent));
    } else if (is(rf::IpoFlag)) {
      out.push_back("IPO " + Mark(f.Get(held)) + " → " + Mark(f.Get(sent)));
    } else if (is(rf::AttFlag)) {
      out.push_back("ATT " + Mark(f.Get(held)) + " → " + Mark(f.Get(sent)));
    } else if (is(rf::CwDigNarrowFlag)) {
      out.push_back("CW/DIG-Schmalfilter " + Mark(f.Get(held)) + " → " + Mark(f.Get(sent)));
    } else if (!is(rf::BandCode)) {  // the band follows the new frequency
      unnamed = true;
    }
  }
  if (tone) out.insert(out.begin(), "Ton " + ToneOf(held) + " → " + ToneOf(sent));
  const Channel h = DecodeChannelRecord(held);
  const Channel s = DecodeChannelRecord(sent);
  const std::uint32_t heldOffset = LoadBig32(held, rf::SecondValue);
  const std::uint32_t sentOffset = LoadBig32(sent, rf::SecondValue);
  // Read from the raw records. If either side is a split, the value is not treated as an offset
  // and nothing is said.
  if (s.duplex != Duplex::Split && h.duplex != Duplex::Split && heldOffset != sentOffset) {
    out.push_back("Ablage " + (heldOffset == 0 ? std::string("keine") : OffsetText(heldOffset)) +
                  " → " + (sentOffset == 0 ? std::string("keine") : OffsetText(sentOffset)));
  }
  // Said once, however many such fields differ.
  if (unnamed) out.push_back("Bits ohne bekannte Bedeutung");
  return out;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

}  // namespace

DiffSummary DiffTables(ByteSource& a, const std::string& aName, ByteSource& b,
                       const std::string& bName, const ChannelMemoryImage* memory,
                       ReportSink& sink) {
  DiffSummary summary;
  ReportLines aLines(sink, aName);
  ReportLines bLines(sink, bName);
  // Refused lines of A are reported like those of B, but their count stays out of the summary,
  // which is about sending B. Both tables are read in full first, so these messages precede all
  // channel lines.
  int refusedInA = 0;
  const Entries before = Read(a, aLines, refusedInA);
  const Entries after = Read(b, bLines, summary.refused);

  for (int n = 1; n <= ChannelCount; ++n) {
    const auto& x = before[static_cast<std::size_t>(n)];
    const auto& y = after[static_cast<std::size_t>(n)];
    const std::string channel = "Kanal " + std::to_string(n) + ": ";
    // A channel that A clears counts the same as one A does not mention.
    const bool inUse = x && !x->cleared;
    if (!y) {
      if (inUse) ++summary.untouched;
      continue;
    }
    if (y->cleared) {
      // Clearing a channel that is already empty changes nothing.
      if (!inUse) continue;
      // The radio keeps channel 1 in use whatever the table says.
      if (n == 1) continue;
      ++summary.changed;
      // The record as read, where there is one: the offset a row does not carry.
      const ChannelRecord& held =
          memory != nullptr && memory->InUse(n) ? memory->Record(n) : x->image;
      sink.Write(channel + "wird geleert (war " + DescribeHeldChannel(DecodeChannelRecord(held)) +
                 ")\n");
      continue;
    }
    const Channel wanted = DecodeChannelRecord(y->image);
    if (!inUse) {
      ++summary.changed;
      sink.Write(channel + "neu: " + DescribeHeldChannel(wanted) + "\n");
      continue;
    }
    const Channel was = DecodeChannelRecord(x->image);
    const std::vector<std::string> differences = Differences(was, wanted);
    // A channel whose carried fields all agree ends here, so resets are only looked for beneath a
    // line of differences.
    if (differences.empty()) continue;
    ++summary.changed;
    sink.Write(channel + Joined(differences) + "\n");
    // A changed frequency makes the send write the whole record anew.
    if (memory != nullptr && memory->InUse(n) && !KeepsFrequency(memory->Record(n), y->image)) {
      // Uses the record from the file, not the image planned from A's row, because the row does
      // not carry the fields compared here.
      const std::vector<std::string> resets = Resets(memory->Record(n), y->image);
      if (!resets.empty()) sink.Write("  die neue Frequenz setzt zurück: " + Joined(resets) + "\n");
    }
  }

  std::string total = bName + " gegen " + aName + ": ";
  total += summary.changed == 0
               ? "ein Senden ändert keinen Kanal"
               : "ein Senden ändert " + Counted(summary.changed, "Kanal", "Kanäle");
  if (summary.untouched > 0)
    total += "; " + Counted(summary.untouched, "belegter Kanal", "belegte Kanäle") + " von " +
             aName + " ohne Zeile in " + bName + " (bleiben, wie sie sind)";
  if (summary.refused > 0)
    total += "; " + Counted(summary.refused, "Zeile", "Zeilen") + " abgewiesen";
  // Without the records no resets were looked for. The total says so, lest their absence be taken
  // to mean that there are none.
  if (memory == nullptr)
    total += "; ohne die Speicherdatei von " + aName +
             " ist nicht bekannt, was eine neue Frequenz zurücksetzt";
  sink.Write(total + "\n");
  return summary;
}

}  // namespace kanalkit

/*
 * Turns the channel table into a CHIRP CSV list in one pass over the rows, using the upload's own
 * row planning. A planned row is decoded into the channel it asks for, its columns are rendered as
 * text, and the finished line waits in a map keyed by channel. A later row for the same channel
 * therefore replaces or erases an earlier one before anything goes out. When the radio's memory is
 * given, the rows of a channel are also replayed onto its held record, in file order, to find the
 * settings the table has no column for. Notes on single rows are reported during the pass,
 * summaries after it.
 */
#include "conversions.h"

#include <array>
#include <map>

#include "chirp_csv.h"
#include "codec/channel.h"
#include "codec/record_encoding.h"
#include "codec/record_keeping.h"
#include "held_settings.h"
#include "row_review.h"
#include "table/row_plan.h"
#include "table/table_format.h"
#include "table/table_reading.h"
#include "table/text_rules.h"

namespace kanalkit {

namespace {

// Back the other way: the table's mode text as CHIRP writes it.
std::string ChirpMode(const std::string& tableMode) {
  if (tableMode == "FMN") return "NFM";
  if (tableMode.substr(0, 3) == "WFM") return "WFM";  // WFMN reads back as WFM
  return tableMode;
}

// The tuning step CHIRP is given for a frequency: the first of these that divides it.
struct Step {
  std::int32_t units;  // 10 Hz
  std::string_view text;
};
// The order decides: a multiple of 1250 also divides by 625 and 250, so the wider step must come
// first. 14529000 divides by 500 and gets 5.00; 14501250 leaves 250 there but divides by 1250, so
// it gets 12.50.
constexpr std::array<Step, 4> ChirpSteps{
    {{500, "5.00"}, {1250, "12.50"}, {625, "6.25"}, {250, "2.50"}}};
static_assert(ChirpSteps.size() == 4);

// The line number stays with the row so that a later duplicate can name the line it replaces.
struct Converted {
  long line = 0;
  std::string row;
};

}  // namespace

Conversion ToChirp(ByteSource& source, const std::string& fileName, ReportSink* sink,
                   const ChannelMemoryImage* memory) {
  Conversion result;
  // Without a caller's sink the notes collect in the result's own report; the fatal text below is
  // appended there directly in either case.
  ReportSink own(result.report);
  ReportLines lines(sink != nullptr ? *sink : own, fileName);

  TableReading planner(source);
  std::string line;
  if (!planner.ReadFirstLine(line)) {
    result.report += fileName + ": die Datei enthält keine Zeile: keine Tabelle\n";
    result.fatal = true;
    return result;
  }
  // Ordered by channel, so the list comes out in ascending channel order whatever the order of the
  // table.
  std::map<int, Converted> rows;
  // Every row of each channel so far, for what the send leaves of them all.
  std::array<std::vector<ChannelRowEffect>, ChannelCount + 1> effects;
  int namedWithoutMark = 0;
  int differing = 0;
  RowPlan plan;
  while (planner.Next(line, plan)) {
    const long number = planner.LineNumber();
    if (plan.action == RowAction::Skip) continue;
    ++result.rowsRead;
    // A readout writes every channel, and channel 1 may be empty: the upload refuses to clear
    // it, but here it is simply a channel not in use.
    const bool emptyChannelOne = plan.action == RowAction::Refuse && plan.fields.separators == 8 &&
                                 plan.fields.incomplete &&
                                 ChannelNumberOf(plan.fields[Column::Number]) == 1;
    // An earlier row of the channel is dropped, so the last word in the file counts. The clearing
    // is also recorded as an effect, because a later row for the channel is then written onto a
    // cleared one; for channel 1 nothing is recorded, since the send refuses that row.
    if (plan.action == RowAction::Clear || emptyChannelOne) {
      if (!emptyChannelOne) effects[static_cast<std::size_t>(plan.channel)].push_back({true, {}});
      ++result.empty;
      rows.erase(emptyChannelOne ? 1 : plan.channel);
      continue;
    }
    if (plan.action == RowAction::Refuse) {
      lines.Say(number, "das Senden weist diese Zeile ab (" + plan.reason + "); ausgelassen");
      ++result.leftOut;
      continue;
    }

    // The list describes the row; what the upload makes of it differently, check tells.
    const Channel held = DecodeChannelRecord(plan.image);
    const Channel asked = AskedChannel(plan, held);
    if (!ReviewRow(plan, held).empty()) ++differing;
    const std::string mode = ModeText(asked);
    const std::uint32_t frequency = *asked.frequency;
    std::string duplex, offset = UnitsToMhz6(0);
    // Offset has two meanings in CHIRP: the distance for a shift, but the transmit frequency
    // itself for a split.
    switch (asked.duplex) {
      case Duplex::ShiftDown:
      case Duplex::ShiftUp:
        duplex = asked.duplex == Duplex::ShiftDown ? "-" : "+";
        offset = UnitsToMhz6(asked.shiftOffset);
        break;
      case Duplex::Split:
        duplex = "split";
        offset = UnitsToMhz6(*asked.splitFrequency);
        // Three characters are compared, so WFM and WFMN count as the same mode.
        if (SplitModeText(asked).substr(0, 3) != mode.substr(0, 3)) {
          lines.Warn(number, "der Mod " + SplitModeText(asked).substr(0, 3) +
                                 " des Split-Partners wird nicht übernommen: CHIRP hält einen Mod "
                                 "je Kanal");
        }
        break;
      case Duplex::Simplex:
        break;
    }
    // What the radio will hold beyond the row: kept from the readout's record, or as a send writes
    // a new channel; unknown without the record file.
    HeldSettings beyond;
    auto& channelRows = effects[static_cast<std::size_t>(plan.channel)];
    // This row must join the list before AfterSend runs, or the result would lack the row being
    // converted.
    channelRows.push_back({false, plan.image});
    if (memory != nullptr) {
      const ChannelRecord sent =
          AfterSend(HeldChannelOf(*memory, plan.channel), channelRows, Keeping::KeepUncarried)
              .record;
      beyond = HeldSettingsOf(sent, asked.modeCode);
      for (const std::string& note : beyond.notes) lines.Warn(number, note);
      const std::uint32_t sentOffset = LoadBig32(sent, record_field::SecondValue);
      // A split is left out here because its offset column already holds the transmit frequency.
      if (asked.Shifted() || (asked.duplex == Duplex::Simplex && sentOffset != 0))
        offset = UnitsToMhz6(sentOffset);
    }
    std::string step = beyond.step;
    if (memory == nullptr) {
      for (const Step& s : ChirpSteps) {
        if (step.empty() && frequency % static_cast<std::uint32_t>(s.units) == 0) step = s.text;
      }
    }
    if (step.empty()) {
      step = ChirpSteps[0].text;
      lines.Warn(number, memory != nullptr
                             ? "der Schritt im Byte 3 ist keiner des Funkgeräts: TStep " + step
                             : "kein Schritt von 2.5, 5, 6.25 oder 12.5 kHz passt zu " +
                                   UnitsToMhzText(frequency) + ": TStep " + step);
    }
    const std::string name = asked.name ? *asked.name : "";
    if (!name.empty() && !asked.nameMark) ++namedWithoutMark;

    // The order must match ChirpHeader column by column; a field missing here would shift the rest
    // and leave the last one empty without an error.
    const std::array<std::string, 21> fields{
        std::to_string(plan.channel),
        name,
        UnitsToMhz6(frequency),
        duplex,
        offset,
        beyond.tone,  // without the record file: none, and the neutral values
        beyond.rToneFreq,
        beyond.cToneFreq,
        beyond.dtcsCode,
        "NN",  // the radio keeps no DCS polarity
        beyond.rxDtcsCode,
        beyond.crossMode,
        ChirpMode(mode),
        step,
        asked.skipMark ? "S" : "",
        "",
        "",
        "",
        "",
        "",
        "",
    };
    std::string csv;
    // An empty csv marks the first field; this works because the channel number is never empty
    // text.
    for (const std::string& field : fields) csv += (csv.empty() ? "" : ",") + CsvField(field);
    auto [it, fresh] = rows.try_emplace(plan.channel, Converted{number, csv});
    if (!fresh) {
      lines.Warn(number, "Kanal " + std::to_string(plan.channel) + " auch in Zeile " +
                             std::to_string(it->second.line) + ": diese spätere Zeile gilt");
      it->second = Converted{number, csv};
    }
  }
  // Counts the summaries that add to the warning total; the note on the absent record file does
  // not.
  int extra = 0;
  if (namedWithoutMark > 0) {
    lines.Line(fileName + ": " + Counted(namedWithoutMark, "benannter Kanal", "benannte Kanäle") +
               " ohne n-Marke: CHIRP hat keine solche Marke, und from-chirp gibt jedem benannten "
               "Kanal eine");
    ++extra;
  }
  if (differing > 0) {
    lines.Line(fileName + ": " + Counted(differing, "Zeile", "Zeilen") +
               " würde das Senden anders ins Funkgerät schreiben, als " +
               (differing == 1 ? "sie lautet" : "sie lauten") +
               "; die Liste beschreibt die Zeilen, kanalkit-table check nennt jeden Unterschied");
    ++extra;
  }
  if (memory == nullptr && !rows.empty()) {
    lines.Line(fileName +
               ": ohne die Speicherdatei der Auslesung (KANALKIT.MEM) sind Tone, rToneFreq, "
               "cToneFreq, DtcsCode, RxDtcsCode und CrossMode nicht bekannt (neutral, kein Ton), "
               "TStep ist aus der Frequenz geschätzt und Offset die Vorgabe des Bandes");
  }
  result.output = std::string(ChirpHeader) + "\r\n";
  for (const auto& [channel, converted] : rows) result.output += converted.row + "\r\n";
  // Counts channels, not rows: duplicates and rows cleared later make it smaller than the number
  // of rows converted.
  result.written = static_cast<int>(rows.size());
  result.warnings = lines.Warnings() + extra;
  return result;
}

}  // namespace kanalkit

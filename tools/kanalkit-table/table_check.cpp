#include "table_check.h"

#include <map>

#include "chirp_csv.h"
#include "codec/record_encoding.h"
#include "row_review.h"
#include "send_preview.h"
#include "table/row_plan.h"
#include "table/table_format.h"
#include "table/table_reading.h"
#include "table/text_rules.h"

namespace kanalkit {

namespace {

// Said from the band tables themselves, so the note cannot drift from what the upload does.
std::string DefaultOffsetNote() {
  std::string note =
      "Ein Kanal mit -R/+R, der neu geschrieben wird oder die Richtung seiner Ablage ändert, "
      "bekommt die Standardablage seines Bandes:";
  for (const FrequencyRange& band : BandCodes) {
    // Asks for the offset at the middle of the band, which surely lies inside it: limits of 100
    // and 200 give 150. Taking half the width first keeps the sum of two large limits from
    // overflowing. One sample speaks for the band, so an offset that varied within a band would
    // need more than this.
    const std::int32_t offset = ShiftOffsetFor(band.lower + (band.upper - band.lower) / 2);
    // The trailing comma is wanted: the clause after the loop continues the same sentence.
    note += (offset == 0 ? std::string(" keine") : " " + OffsetText(offset)) + " in " +
            RangeText(band.lower, band.upper) + ",";
  }
  // A frequency in none of the bands counts as the 2 m band.
  note += " " + OffsetText(ShiftOffsetFor(FrequencyLimits.upper + 1)) +
          " sonst; einer, der Frequenz und Richtung behält, behält seine Ablage.\n";
  return note;
}

// Written once after the rows, and only when a row is to be written and no readout was given.
constexpr const char* NothingKnownNote =
    "Ohne die Auslesung des Funkgeräts (--radio KANALKIT.CSV, mit ihrer KANALKIT.MEM daneben) "
    "ist nicht bekannt, was das Funkgerät hält und behält: ein Senden behält bei jedem belegten "
    "Kanal, dessen Frequenz die Zeile behält, alles, wofür die Tabelle keine Spalte hat (Töne, "
    "DCS, Schritte, Ablage, IPO, ATT), und schreibt nur, was sich ändert; einen neuen Kanal und "
    "einen mit neuer Frequenz schreibt es ganz, mit ausgeschaltetem Ton und festen Schritten.";

}  // namespace

CheckSummary CheckTable(const std::string& table, const std::string& fileName, std::string& report,
                        ByteSource* radio, const std::string& radioName,
                        const ChannelMemoryImage* radioMemory) {
  // Two sources over the same text, since reading uses a source up: SurveyTable runs through the
  // first before the check starts on the second.
  StringSource first(table);
  StringSource source(table);
  ReportSink sink(report);
  return CheckTable(source, SurveyTable(first), fileName, sink, radio, radioName, radioMemory);
}

// source must stand at its start and hold the table the survey was made from. Without radio the
// report says only what the rows ask for, and radioMemory is not looked at.
CheckSummary CheckTable(ByteSource& source, const TableSurvey& survey, const std::string& fileName,
                        ReportSink& sink, ByteSource* radio, const std::string& radioName,
                        const ChannelMemoryImage* radioMemory) {
  CheckSummary summary;
  ReportLines lines(sink, fileName);
  auto say = [&](long line, const std::string& text) { lines.Say(line, text); };
  auto warn = [&](long line, const std::string& text) { lines.Warn(line, text); };

  TableReading planner(source);
  std::string line;
  if (!planner.ReadFirstLine(line)) {
    lines.Line(fileName + ": die Datei enthält keine Zeile; ein Senden schickt nichts");
    return summary;
  }
  if (TrimBlanks(line) == TableHeader) {
    say(1, "Kopfzeile, wird nie gesendet");
  } else {
    // The upload skips line 1 whatever it holds; a lost header costs the first channel.
    char separator = '\0';
    const RowPlan first = PlanRow(line, separator, planner.FirstLineCut());
    if (first.action == RowAction::Write || first.action == RowAction::Clear) {
      warn(1, "Zeile 1 wird wie eine Kopfzeile übersprungen, ist aber die Zeile von Kanal " +
                  std::to_string(first.channel) + ": dieser Kanal wird nicht gesendet");
    } else {
      say(1, "erste Zeile, wird nie gesendet (sie ist nicht die Kopfzeile der Tabelle)");
    }
  }

  // With the readout: what the radio holds, from its record file where there is one.
  std::optional<TableRows> readout;
  std::optional<HeldRadio> held;
  if (radio != nullptr) {
    // Read even when the record file is given, because the closing list names the readout's line
    // for a channel. Refused lines of the readout are not reported, hence nullptr.
    readout = ReadTableRows(*radio, nullptr);
    held = radioMemory != nullptr ? HeldRadioOf(*radioMemory) : HeldRadioOf(*readout);
  }
  std::array<std::vector<ChannelRowEffect>, ChannelCount + 1> effects;

  bool anyWrite = false;
  bool anyShift = false;
  RowPlan plan;
  while (planner.Next(line, plan)) {
    const long number = planner.LineNumber();
    const bool writes = plan.action == RowAction::Write || plan.action == RowAction::Clear;
    if (writes) {
      effects[static_cast<std::size_t>(plan.channel)].push_back(
          {plan.action == RowAction::Clear, plan.image});
    }
    if (writes && survey.deciding.Overridden(plan.channel, number)) {
      say(number,
          OverriddenNote(plan.channel, survey.deciding.DecidingLine(plan.channel), "gesendet"));
      ++summary.overridden;
      continue;
    }
    const std::string channel = "Kanal " + std::to_string(plan.channel);
    std::optional<ChannelPreview> preview;
    if (writes && held) {
      const auto n = static_cast<std::size_t>(plan.channel);
      // Only the deciding row gets this far, so all rows of the channel are gathered and the
      // channel enters the send's counts once.
      preview = PreviewChannel(held->channels[n], effects[n]);
      summary.send.Add(*preview);
    }
    switch (plan.action) {
      case RowAction::Skip:
        say(number, "übersprungen (leere Zeile)");
        ++summary.skipped;
        continue;
      case RowAction::Refuse:
        say(number, "abgewiesen: " + plan.reason);
        ++summary.refused;
        continue;
      case RowAction::Clear:
        // Counts rows for empty channels, whether or not the radio has the channel in use;
        // summary.send.cleared counts only channels that a send really clears.
        ++summary.cleared;
        if (!preview) {
          say(number, channel + " leer: ein Senden löscht ihn, wenn er belegt ist");
        } else if (preview->fate == ChannelFate::Cleared) {
          say(number, channel + " löschen (war " +
                          DescribeHeldChannel(DecodeChannelRecord(preview->held.record)) + ")");
        } else {
          say(number, channel + " bleibt leer");
        }
        break;
      case RowAction::Write: {
        // The row's own record, decoded without regard to what the radio holds. ReviewRow below
        // needs exactly this one, not the folded result in the preview.
        const Channel asked = DecodeChannelRecord(plan.image);
        if (!preview) {
          say(number, channel + " schreiben: " + DescribeHeldChannel(asked));
        } else if (preview->fate == ChannelFate::Unchanged) {
          say(number, channel + " bleibt, wie er ist");
        } else {
          const std::vector<std::string> change = DescribeChange(*preview, held->records);
          // A written channel yields at least one line, so front() has something to give. Further
          // lines go out without a line number, as a continuation.
          say(number, channel + " schreiben: " + change.front());
          for (std::size_t k = 1; k < change.size(); ++k) lines.Line(change[k]);
        }
        // Runs for unchanged channels as well: a row can ask for something the radio does not take
        // even when nothing is written.
        for (const std::string& warning : ReviewRow(plan, asked)) warn(number, warning);
        anyWrite = true;
        anyShift = anyShift || asked.Shifted();
        ++summary.written;
        break;
      }
    }
  }

  if (anyWrite && !held) lines.Line(NothingKnownNote);
  if (held && !held->records) {
    lines.Line(radioName +
               ": ohne ihre Speicherdatei (KANALKIT.MEM daneben) ist nicht bekannt, "
               "was das Funkgerät über die Spalten hinaus hält und was ein ganz neu geschriebener "
               "Kanal davon zurücksetzt");
  }
  // Goes to the sink directly because the note brings its own line end.
  if (anyShift) sink.Write(DefaultOffsetNote());
  if (held) {
    // Channels an upload of this table never touches: they keep what the radio holds.
    for (int n = 1; n <= ChannelCount; ++n) {
      const HeldChannel& h = held->channels[static_cast<std::size_t>(n)];
      // A deciding line of 0 means that no row of this table writes or clears the channel.
      if (!h.used || survey.deciding.DecidingLine(n) != 0) continue;
      ++summary.untouched;
      // readout is filled whenever held is, so it can be used here without a test of its own.
      lines.Line(radioName + ":" +
                 std::to_string(readout->decidingLine[static_cast<std::size_t>(n)]) + ": Kanal " +
                 std::to_string(n) + " hat keine Zeile in " + fileName +
                 ": ein Senden lässt ihn, wie er ist (" +
                 DescribeHeldChannel(DecodeChannelRecord(h.record)) + ")");
    }
  }
  // The first part of the total counts rows of the table; the part after "ein Senden" counts
  // channels of the radio, so the two need not agree.
  std::string total = fileName + ": " + Counted(summary.written, "Zeile", "Zeilen") +
                      " zum Schreiben, " + Counted(summary.cleared, "Zeile", "Zeilen") +
                      " für leere Kanäle, " + Counted(summary.skipped, "Zeile", "Zeilen") +
                      " übersprungen, " + Counted(summary.refused, "Zeile", "Zeilen") +
                      " abgewiesen";
  if (summary.overridden > 0) {
    total += ", " + Counted(summary.overridden, "Zeile", "Zeilen") +
             " nicht gesendet (eine spätere Zeile schreibt ihren Kanal)";
  }
  if (held) {
    total += ", " + Counted(summary.untouched, "Kanal", "Kanäle") + " im Funkgerät ohne Zeile";
    total += "; ein Senden: " + CountsText(summary.send);
  }
  // Taken after the last warning has been given, so that the closing line and the summary show the
  // same number.
  summary.warnings = lines.Warnings();
  lines.Line(total + "; " + Counted(summary.warnings, "Warnung", "Warnungen"));
  return summary;
}

}  // namespace kanalkit

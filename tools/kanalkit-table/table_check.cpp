#include "table_check.h"

#include <map>

#include "chirp_csv.h"
#include "codec/record_encoding.h"
#include "row_review.h"
#include "table/row_plan.h"
#include "table/table_format.h"
#include "table/table_reading.h"
#include "table/text_rules.h"

namespace kanalkit {

namespace {

// Said from the band tables themselves, so the note cannot drift from what the upload does.
std::string DefaultOffsetNote() {
  std::string note =
      "Jeder Kanal mit -R/+R bekommt die Standardablage seines Bandes, gleich welche Ablage er "
      "hatte:";
  for (const FrequencyRange& band : BandCodes) {
    const std::int32_t offset = ShiftOffsetFor(band.lower + (band.upper - band.lower) / 2);
    note += (offset == 0 ? std::string(" keine") : " " + OffsetText(offset)) + " in " +
            RangeText(band.lower, band.upper) + ",";
  }
  // A frequency in none of the bands counts as the 2 m band.
  note += " " + OffsetText(ShiftOffsetFor(FrequencyLimits.upper + 1)) + " sonst.\n";
  return note;
}

// The channels in use in a readout, each with the description of what it holds and its line.
struct RadioChannel {
  long line = 0;
  std::string description;
};
std::map<int, RadioChannel> ChannelsInUse(ByteSource& readout) {
  std::map<int, RadioChannel> channels;
  TableReading planner(readout);
  std::string line;
  if (!planner.ReadFirstLine(line)) return channels;
  RowPlan plan;
  while (planner.Next(line, plan)) {
    if (plan.action == RowAction::Write) {
      channels[plan.channel] = {planner.LineNumber(),
                                DescribeHeldChannel(DecodeChannelRecord(plan.image))};
    } else if (plan.action == RowAction::Clear) {
      channels.erase(plan.channel);
    }
  }
  return channels;
}

}  // namespace

CheckSummary CheckTable(const std::string& table, const std::string& fileName, std::string& report,
                        ByteSource* radio, const std::string& radioName) {
  StringSource first(table);
  StringSource source(table);
  ReportSink sink(report);
  return CheckTable(source, SurveyTable(first), fileName, sink, radio, radioName);
}

CheckSummary CheckTable(ByteSource& source, const TableSurvey& survey, const std::string& fileName,
                        ReportSink& sink, ByteSource* radio, const std::string& radioName) {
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

  bool anyWrite = false;
  bool anyShift = false;
  RowPlan plan;
  while (planner.Next(line, plan)) {
    const long number = planner.LineNumber();
    const bool writes = plan.action == RowAction::Write || plan.action == RowAction::Clear;
    if (writes && survey.deciding.Overridden(plan.channel, number)) {
      say(number,
          OverriddenNote(plan.channel, survey.deciding.DecidingLine(plan.channel), "gesendet"));
      ++summary.overridden;
      continue;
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
        say(number, "Kanal " + std::to_string(plan.channel) + " löschen");
        ++summary.cleared;
        break;
      case RowAction::Write: {
        const Channel held = DecodeChannelRecord(plan.image);
        say(number,
            "Kanal " + std::to_string(plan.channel) + " schreiben: " + DescribeHeldChannel(held));
        for (const std::string& warning : ReviewRow(plan, held)) warn(number, warning);
        anyWrite = true;
        anyShift = anyShift || held.Shifted();
        ++summary.written;
        break;
      }
    }
  }

  if (anyWrite) {
    lines.Line(
        "Jeder geschriebene Kanal verliert seine Ton-Rauschsperre (CTCSS, DCS) und seine "
        "Schritteinstellungen: das Senden schreibt feste Werte; am Funkgerät neu einstellen.");
  }
  if (anyShift) sink.Write(DefaultOffsetNote());
  if (radio != nullptr) {
    // Channels an upload of this table never touches: they keep what the radio holds.
    for (const auto& [channel, held] : ChannelsInUse(*radio)) {
      if (survey.deciding.DecidingLine(channel) != 0) continue;
      ++summary.untouched;
      lines.Line(radioName + ":" + std::to_string(held.line) + ": Kanal " +
                 std::to_string(channel) + " hat keine Zeile in " + fileName +
                 ": ein Senden lässt ihn, wie er ist (" + held.description + ")");
    }
  }
  std::string total = fileName + ": " + Counted(summary.written, "Zeile", "Zeilen") +
                      " zum Schreiben, " + Counted(summary.cleared, "Zeile", "Zeilen") +
                      " zum Löschen, " + Counted(summary.skipped, "Zeile", "Zeilen") +
                      " übersprungen, " + Counted(summary.refused, "Zeile", "Zeilen") +
                      " abgewiesen";
  if (summary.overridden > 0) {
    total += ", " + Counted(summary.overridden, "Zeile", "Zeilen") +
             " nicht gesendet (eine spätere Zeile schreibt ihren Kanal)";
  }
  if (radio != nullptr) {
    total += ", " + Counted(summary.untouched, "Kanal", "Kanäle") + " im Funkgerät ohne Zeile";
  }
  summary.warnings = lines.Warnings();
  lines.Line(total + "; " + Counted(summary.warnings, "Warnung", "Warnungen"));
  return summary;
}

}  // namespace kanalkit

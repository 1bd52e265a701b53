#include "table_check.h"

#include <map>

#include "chirp_csv.h"
#include "codec/record_encoding.h"
#include "platform/cp1252.h"
#include "row_review.h"
#include "table/table_format.h"
#include "table/text_rules.h"

namespace kanalkit {

std::string ReportLines::Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      static constexpr char Hex[] = "0123456789abcdef";
      out += {'\\', 'x', Hex[byte >> 4], Hex[byte & 15]};
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

// Said from the band tables themselves, so the note cannot drift from what the upload does.
std::string DefaultOffsetNote() {
  std::string note = "Every -R/+R channel gets its band's default offset, whatever offset it had:";
  for (const FrequencyRange& band : BandCodes) {
    const std::int32_t offset = ShiftOffsetFor(band.lower + (band.upper - band.lower) / 2);
    note += (offset == 0 ? std::string(" none") : " " + OffsetText(offset)) + " in " +
            UnitsToMhzText(band.lower).substr(0, UnitsToMhzText(band.lower).size() - 4) + " to " +
            UnitsToMhzText(band.upper) + ",";
  }
  // A frequency in none of the bands counts as the 2 m band.
  note += " " + OffsetText(ShiftOffsetFor(FrequencyLimits.upper + 1)) + " elsewhere.\n";
  return note;
}

}  // namespace

CheckSummary CheckTable(ByteSource& source, const std::string& fileName, std::string& report) {
  CheckSummary summary;
  ReportLines lines(report, fileName, summary.warnings);
  auto say = [&](long line, const std::string& text) { lines.Say(line, text); };
  auto warn = [&](long line, const std::string& text) { lines.Warn(line, text); };

  TableReading planner(source);
  std::string line;
  if (!planner.ReadFirstLine(line)) {
    report += fileName + ": the file holds no line; an upload sends nothing\n";
    return summary;
  }
  if (TrimBlanks(line) == TableHeader) {
    say(1, "header, never sent");
  } else {
    // The upload skips line 1 whatever it holds; a lost header costs the first channel.
    char separator = '\0';
    const RowPlan first = PlanRow(line, separator, planner.FirstLineCut());
    if (first.action == RowAction::Write || first.action == RowAction::Clear) {
      warn(1, "line 1 is skipped like a header, but it is the row of channel " +
                  std::to_string(first.channel) + ": that channel is not sent");
    } else {
      say(1, "first line, never sent (it is not the table header)");
    }
  }

  std::map<int, long> lastLineOf;  // channel → the line that last wrote or cleared it
  bool anyWrite = false;
  bool anyShift = false;
  RowPlan plan;
  while (planner.Next(line, plan)) {
    const long number = planner.LineNumber();
    switch (plan.action) {
      case RowAction::Skip:
        say(number, "skip (blank line)");
        ++summary.skipped;
        continue;
      case RowAction::Refuse:
        say(number, "refuse: " + Cp1252ToUtf8(plan.reason));
        ++summary.refused;
        continue;
      case RowAction::Clear:
        say(number, "clear channel " + std::to_string(plan.channel));
        ++summary.cleared;
        break;
      case RowAction::Write: {
        const Channel held = DecodeChannelRecord(plan.image);
        say(number,
            "write channel " + std::to_string(plan.channel) + ": " + DescribeHeldChannel(held));
        for (const std::string& warning : ReviewRow(plan, held)) warn(number, warning);
        anyWrite = true;
        anyShift = anyShift || held.Shifted();
        ++summary.written;
        break;
      }
    }
    auto [it, fresh] = lastLineOf.try_emplace(plan.channel, number);
    if (!fresh) {
      warn(number, "channel " + std::to_string(plan.channel) + " also in line " +
                       std::to_string(it->second) + ": this later row wins");
      it->second = number;
    }
  }

  if (anyWrite) {
    report +=
        "Every channel written loses its tone squelch (CTCSS, DCS) and its step settings: the "
        "upload writes fixed values; set them again on the radio.\n";
  }
  if (anyShift) report += DefaultOffsetNote();
  report += fileName + ": " + std::to_string(summary.written) + " to write, " +
            std::to_string(summary.cleared) + " to clear, " + std::to_string(summary.skipped) +
            " skipped, " + std::to_string(summary.refused) + " refused; " +
            std::to_string(summary.warnings) +
            (summary.warnings == 1 ? " warning\n" : " warnings\n");
  return summary;
}

}  // namespace kanalkit

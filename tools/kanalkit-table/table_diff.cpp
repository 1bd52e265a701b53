/*
 * Previews, channel by channel, what sending table B would do to the radio that A was read from,
 * and writes the changes as German text. Both tables are read first; then the held state of a
 * channel is set against B's row for it, the outcome is counted and its lines go to the sink. One
 * total line ends the report, from the same figures as the returned summary.
 */
#include "table_diff.h"

#include "send_preview.h"

namespace kanalkit {

DiffSummary DiffTables(ByteSource& a, const std::string& aName, ByteSource& b,
                       const std::string& bName, const ChannelMemoryImage* memory,
                       ReportSink& sink) {
  DiffSummary summary;
  ReportLines aLines(sink, aName);
  ReportLines bLines(sink, bName);
  // A is read even when its record file is given, but its rows then do not feed the comparison.
  const TableRows before = ReadTableRows(a, &aLines);
  const TableRows after = ReadTableRows(b, &bLines);
  summary.refused = after.refused;
  // The radio as the readout found it: every bit from its record file, else the table's columns.
  const HeldRadio radio = memory != nullptr ? HeldRadioOf(*memory) : HeldRadioOf(before);

  SendCounts counts;
  for (int n = 1; n <= ChannelCount; ++n) {
    // Channels and rows are indexed by channel number, so the loop leaves slot 0 out.
    const auto i = static_cast<std::size_t>(n);
    const ChannelPreview p = PreviewChannel(radio.channels[i], after.rows[i]);
    counts.Add(p);
    const std::vector<std::string> lines = DescribeChange(p, radio.records);
    // A channel without lines writes nothing; the number stands only before its first line.
    for (std::size_t k = 0; k < lines.size(); ++k) {
      sink.Write((k == 0 ? "Kanal " + std::to_string(n) + ": " : std::string()) + lines[k] + "\n");
    }
  }
  summary.changed = counts.written + counts.cleared;
  summary.untouched = counts.untouched;

  std::string total = bName + " gegen " + aName + ": ";
  total += summary.changed == 0
               ? "ein Senden ändert keinen Kanal"
               : "ein Senden ändert " + Counted(summary.changed, "Kanal", "Kanäle");
  total += " (" + CountsText(counts) + ")";
  if (summary.untouched > 0)
    total += "; " + Counted(summary.untouched, "belegter Kanal", "belegte Kanäle") + " von " +
             aName + " ohne Zeile in " + bName + " (bleiben, wie sie sind)";
  if (summary.refused > 0)
    total += "; " + Counted(summary.refused, "Zeile", "Zeilen") + " abgewiesen";
  if (memory == nullptr)
    total += "; ohne die Speicherdatei von " + aName +
             " ist nicht bekannt, was das Funkgerät über die Spalten hinaus hält und was ein "
             "ganz neu geschriebener Kanal davon zurücksetzt";
  sink.Write(total + "\n");
  return summary;
}

}  // namespace kanalkit

#include "transfer/upload.h"

#include <string>

#include "link/channel_memory.h"
#include "table/row_plan.h"
#include "table/table_reading.h"
#include "table/text_rules.h"
#include "transfer/progress.h"

namespace kanalkit {

TransferOutcome SendAllChannels(CatLink& link, ByteSource& table, const TableSurvey& survey,
                                TransferView& view) {
  TransferOutcome outcome;
  TableReading reading(table);
  std::string line;
  if (!reading.ReadFirstLine(line)) return outcome;
  view.WriteLine(TrimBlanks(line));

  ChannelMemory memory(link);
  UploadProgress progress(link, memory, view, survey);
  RowPlan plan;
  while (reading.Next(line, plan)) {
    const long lineNumber = reading.LineNumber();
    view.WriteLine(line);
    int sent = 0;
    switch (plan.action) {
      case RowAction::Skip:
        break;
      case RowAction::Refuse:
        view.WriteLine("Zeile " + std::to_string(lineNumber) + " nicht gesendet: " + plan.reason);
        outcome.refused.push_back({lineNumber, plan.reason});
        break;
      case RowAction::Clear:
      case RowAction::Write: {
        // Sending each channel once, from the row that decides it, leaves the radio as sending
        // every row in order would, without wearing its memory for rows that are overwritten.
        if (survey.deciding.Overridden(plan.channel, lineNumber)) {
          const long decider = survey.deciding.DecidingLine(plan.channel);
          view.WriteLine("Zeile " + std::to_string(lineNumber) + " nicht gesendet: Kanal " +
                         std::to_string(plan.channel) + " steht auch in Zeile " +
                         std::to_string(decider));
          if (outcome.overridden.size() < ListedRowsLimit)
            outcome.overridden.push_back(
                {lineNumber, OverriddenNote(plan.channel, decider, "gesendet")});
          ++outcome.overriddenRows;
          break;
        }
        const WriteStatus status = plan.action == RowAction::Clear
                                       ? memory.ClearChannel(plan.channel)
                                       : memory.WriteChannel(plan.channel, plan.image);
        if (status != WriteStatus::Ok) {
          outcome.end = EndOf(status);
          outcome.portLabel = link.PortLabel();
          outcome.channel = plan.channel;
          return outcome;
        }
        sent = plan.channel;
        outcome.channel = sent;
        ++outcome.channelsDone;
        ++(plan.action == RowAction::Clear ? outcome.channelsCleared : outcome.channelsWritten);
        break;
      }
    }
    progress.AfterLine(lineNumber, sent, plan.action == RowAction::Clear);
    if (link.Interrupted()) {
      outcome.end = TransferEnd::Interrupted;
      return outcome;
    }
    if (view.TakeKey() == KeyEscape) {
      outcome.end = TransferEnd::StoppedByUser;
      return outcome;
    }
  }
  return outcome;
}

}  // namespace kanalkit

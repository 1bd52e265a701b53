/*
 * Finds in one pass which line of a table has the last word on a channel. SurveyTable takes row
 * plans from TableReading, hands writes and clears to Note, and stores their effect under the same
 * channel number. Note trusts its caller to pass lines in ascending order, since the latest one
 * noted counts as deciding.
 */
#include "table/deciding_rows.h"

#include "table/table_reading.h"

namespace kanalkit {

void DecidingRows::Note(int channel, long line) {
  if (channel < 1 || channel > ChannelCount) return;
  Rows& rows = rows_[static_cast<std::size_t>(channel)];
  if (rows.count++ == 0) rows.first = line;
  rows.last = line;
}

const DecidingRows::Rows& DecidingRows::Of(int channel) const {
  static constexpr Rows None{};
  // Out of range gives the empty entry, so DecidingLine is 0 and no row counts as overridden.
  if (channel < 1 || channel > ChannelCount) return None;
  return rows_[static_cast<std::size_t>(channel)];
}

TableSurvey SurveyTable(ByteSource& source) {
  TableSurvey survey;
  TableReading reading(source);
  std::string line;
  if (!reading.ReadFirstLine(line)) return survey;
  RowPlan plan;
  while (reading.Next(line, plan)) {
    const bool sends = plan.action == RowAction::Write || plan.action == RowAction::Clear;
    if (sends && plan.channel >= 1 && plan.channel <= ChannelCount) {
      survey.deciding.Note(plan.channel, reading.LineNumber());
      survey.decided[static_cast<std::size_t>(plan.channel)] = {plan.action == RowAction::Clear,
                                                                plan.image};
    }
  }
  survey.lines = reading.LineNumber();
  return survey;
}

std::string OverriddenNote(int channel, long decidingLine, std::string_view done) {
  return "Kanal " + std::to_string(channel) + " steht auch in Zeile " +
         std::to_string(decidingLine) + "; " + std::string(done) + " wird Zeile " +
         std::to_string(decidingLine);
}

}  // namespace kanalkit

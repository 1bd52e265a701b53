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
  if (channel < 1 || channel > ChannelCount) return None;
  return rows_[static_cast<std::size_t>(channel)];
}

TableSurvey SurveyTable(ByteSource& source) {
  TableSurvey survey;
  TableReading reading(source);
  std::string line;
  if (!reading.ReadFirstLine(line)) return survey;
  std::array<bool, ChannelCount + 1> clears{};  // what the last row of each channel does
  RowPlan plan;
  while (reading.Next(line, plan)) {
    if (plan.action == RowAction::Write || plan.action == RowAction::Clear) {
      survey.deciding.Note(plan.channel, reading.LineNumber());
      clears[static_cast<std::size_t>(plan.channel)] = plan.action == RowAction::Clear;
    }
  }
  survey.lines = reading.LineNumber();
  for (int n = 1; n <= ChannelCount; ++n) {
    if (survey.deciding.DecidingLine(n) == 0) continue;
    ++(clears[static_cast<std::size_t>(n)] ? survey.clears : survey.writes);
  }
  return survey;
}

std::string OverriddenNote(int channel, long decidingLine, std::string_view done) {
  return "Kanal " + std::to_string(channel) + " steht auch in Zeile " +
         std::to_string(decidingLine) + "; " + std::string(done) + " wird Zeile " +
         std::to_string(decidingLine);
}

}  // namespace kanalkit

/*
 * Builds a channel's row by overwriting the blanks of RowTemplate, one column at a time. Since the
 * text is never inserted or appended, the separators stay where they are and the row keeps its
 * length whatever the channel holds.
 */
#include "table/table_format.h"

namespace kanalkit {

namespace {

// Overwrites the column in place, so a text of the wrong width can never shift the row.
void Place(std::string& row, Column column, std::string_view text) {
  const ColumnLayout& layout = LayoutOf(column);
  // A short text is padded with blanks and a long one loses its end, so a name of ten characters
  // keeps its first eight.
  for (std::size_t i = 0; i < layout.width; ++i) {
    row[layout.start + i] = i < text.size() ? text[i] : ' ';
  }
}

// Right-aligned in the column; a longer text keeps its last characters.
std::string RightAligned(std::string_view text, Column column) {
  const std::size_t width = LayoutOf(column).width;
  if (text.size() >= width) return std::string(text.substr(text.size() - width));
  // In the eight characters of the Duplex column "-R" becomes six blanks and "-R".
  return std::string(width - text.size(), ' ') + std::string(text);
}

// Plain decimal digits.
std::string RightAligned(std::uint32_t value, Column column) {
  return RightAligned(std::to_string(value), column);
}

}  // namespace

std::string ComposeChannelRow(int n, const Channel* channel) {
  std::string row(RowTemplate);
  if (n > LastChannelOfKindM) Place(row, Column::Kind, "P");
  // Three digits with leading zeros: 7 gives "0007" and then "007", 210 gives "000210" and then
  // "210".
  const std::string number = "000" + std::to_string(n);
  Place(row, Column::Number, std::string_view(number).substr(number.size() - 3));
  // Mode and frequency stay blank here, which the reader takes as an incomplete row and PlanRow as
  // an order to clear the channel, except for channel 1, which it refuses.
  if (channel == nullptr) return row;

  if (channel->skipMark) Place(row, Column::SkipMark, "*");
  Place(row, Column::Mode, ModeText(*channel));
  if (channel->frequency)
    Place(row, Column::Frequency, RightAligned(*channel->frequency, Column::Frequency));
  switch (channel->duplex) {
    case Duplex::ShiftDown:
      Place(row, Column::Duplex, RightAligned("-R", Column::Duplex));
      break;
    case Duplex::ShiftUp:
      Place(row, Column::Duplex, RightAligned("+R", Column::Duplex));
      break;
    case Duplex::Split:
      // Without a split frequency the Duplex column stays blank, but the second mode is still
      // written.
      if (channel->splitFrequency)
        Place(row, Column::Duplex, RightAligned(*channel->splitFrequency, Column::Duplex));
      Place(row, Column::SplitMode, SplitModeText(*channel));
      break;
    case Duplex::Simplex:
      break;
  }
  if (channel->name) Place(row, Column::Name, *channel->name);
  if (channel->nameMark) Place(row, Column::NameMark, "*");
  return row;
}

}  // namespace kanalkit

#include "table/table_format.h"

namespace kanalkit {

namespace {

// Overwrites the field in place, so a column text of the wrong width can never shift the row.
void Place(std::string& row, std::size_t position, std::size_t width, std::string_view text) {
  for (std::size_t i = 0; i < width; ++i) row[position - 1 + i] = i < text.size() ? text[i] : ' ';
}

// Plain decimal digits, right-aligned in eight characters; a longer number keeps its last eight.
std::string RightAligned8(std::uint32_t value) {
  std::string digits = std::to_string(value);
  if (digits.size() >= 8) return digits.substr(digits.size() - 8);
  return std::string(8 - digits.size(), ' ') + digits;
}

}  // namespace

std::string ComposeChannelRow(int n, const Channel* channel) {
  std::string row(RowTemplate);
  if (n > LastChannelOfKindM) row[0] = 'P';
  const std::string number = "000" + std::to_string(n);
  Place(row, 5, 3, std::string_view(number).substr(number.size() - 3));
  if (channel == nullptr) return row;

  if (channel->skipMark) Place(row, 3, 1, "*");
  Place(row, 9, 3, ModeText(*channel));
  if (channel->frequency) Place(row, 13, 8, RightAligned8(*channel->frequency));
  switch (channel->duplex) {
    case Duplex::ShiftDown:
      Place(row, 22, 8, "      -R");
      break;
    case Duplex::ShiftUp:
      Place(row, 22, 8, "      +R");
      break;
    case Duplex::Split:
      if (channel->splitFrequency) Place(row, 22, 8, RightAligned8(*channel->splitFrequency));
      Place(row, 31, 3, SplitModeText(*channel));
      break;
    case Duplex::Simplex:
      break;
  }
  if (channel->name) Place(row, 35, 8, *channel->name);
  if (channel->nameMark) Place(row, 44, 1, "*");
  return row;
}

}  // namespace kanalkit

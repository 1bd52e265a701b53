#include "readout/channel_table.h"

namespace kanalkit {

namespace {

// Overwrites the field in place, so a column text of the wrong width can never shift the row.
void Place(std::string& row, std::size_t position, std::size_t width, std::string_view text) {
  for (std::size_t i = 0; i < width; ++i) row[position - 1 + i] = i < text.size() ? text[i] : ' ';
}

}  // namespace

std::string ComposeChannelRow(int n, const ChannelColumns* columns) {
  std::string row(RowTemplate);
  if (n > LastChannelOfKindM) row[0] = 'P';
  const std::string number = "000" + std::to_string(n);
  Place(row, 5, 3, std::string_view(number).substr(number.size() - 3));
  if (columns != nullptr) {
    Place(row, 3, 1, columns->s);
    Place(row, 9, 3, columns->mod);
    Place(row, 13, 8, columns->frequenz);
    Place(row, 22, 8, columns->duplex);
    Place(row, 31, 3, columns->secondMod);
    Place(row, 35, 8, columns->name);
    Place(row, 44, 1, columns->n);
  }
  return row;
}

}  // namespace kanalkit

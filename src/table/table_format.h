// The channel table KANALKIT.CSV: its names, the header and the fixed-width 44-character row
// of one channel. Composes text only; writing the file is the readout's job.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "codec/channel.h"
#include "table/columns.h"

namespace kanalkit {

inline constexpr const char* TableFileName = "KANALKIT.CSV";
// Before a readout creates a new table, the previous one is kept under this name.
inline constexpr const char* TableBackupName = "KANALKIT.BAK";
// Beside the table while a readout is under way, and after one that was interrupted: so that
// the next readout can tell what it left, and only that, from anyone's table.
inline constexpr const char* UnfinishedRecordName = "KANALKIT.UNF";

inline constexpr std::string_view TableHeader = "m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n";
inline constexpr std::string_view RowTemplate = "M; ;   ;   ;        ;        ;   ;        ; ";
static_assert(TableHeader.size() == RowLength && RowTemplate.size() == RowLength);

// 1-based positions of the eight separators: after each column but the last.
inline constexpr std::array<std::size_t, 8> SeparatorPositions = [] {
  std::array<std::size_t, 8> positions{};
  for (std::size_t i = 0; i < positions.size(); ++i) {
    positions[i] = TableColumns[i].start + TableColumns[i].width + 1;
  }
  return positions;
}();

// The header holds each column's title at its place, the template a blank column but for the
// kind, and both a ";" between the columns.
constexpr bool FollowsColumns(std::string_view line, bool header) {
  for (const ColumnLayout& c : TableColumns) {
    for (std::size_t i = 0; i < c.width; ++i) {
      const char want =
          header ? (i < c.title.size() ? c.title[i] : ' ') : (c.column == Column::Kind ? 'M' : ' ');
      if (line[c.start + i] != want) return false;
    }
    if (c.start + c.width < line.size() && line[c.start + c.width] != ';') return false;
  }
  return true;
}
static_assert(FollowsColumns(TableHeader, true) && FollowsColumns(RowTemplate, false));

// A name byte that reaches the radio unchanged through a row: one the radio shows, and neither
// the separator ";", a TAB nor the double quote, which the reader splits at or blanks.
constexpr bool RowCarriesNameByte(char c) {
  return RadioShowsNameByte(static_cast<std::uint8_t>(c)) && c != ';' && c != '"';
}

// The row of channel n (1 to 210); channel is nullptr for a channel not in use, whose row
// carries only its kind and number.
std::string ComposeChannelRow(int n, const Channel* channel);

}  // namespace kanalkit

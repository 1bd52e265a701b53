// The nine columns of a table row, by name: where each stands in the readout's fixed-width row
// (0-based start, width) and its title in the header. The table's layout is written down here
// and nowhere else; the header, the row template and the separator positions follow from it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kanalkit {

// In file order: field 1 is Kind ... field 9 is NameMark.
enum class Column { Kind, SkipMark, Number, Mode, Frequency, Duplex, SplitMode, Name, NameMark };

struct ColumnLayout {
  Column column;
  std::size_t start;  // 0-based position in the row
  std::size_t width;
  std::string_view title;  // as the header shows it, padded to the width
};

inline constexpr std::array<ColumnLayout, 9> TableColumns{{
    {Column::Kind, 0, 1, "m"},
    {Column::SkipMark, 2, 1, "s"},
    {Column::Number, 4, 3, "MNr"},
    {Column::Mode, 8, 3, "Mod"},
    {Column::Frequency, 12, 8, "Frequenz"},
    {Column::Duplex, 21, 8, "Duplex  "},
    {Column::SplitMode, 30, 3, "Mod"},
    {Column::Name, 34, 8, "Name    "},
    {Column::NameMark, 43, 1, "n"},
}};

constexpr std::size_t Index(Column column) { return static_cast<std::size_t>(column); }
constexpr const ColumnLayout& LayoutOf(Column column) { return TableColumns[Index(column)]; }

// Each column follows the one before it after one separator, and is listed at its own index.
constexpr bool ColumnsAdjoin() {
  for (std::size_t i = 0; i < TableColumns.size(); ++i) {
    if (Index(TableColumns[i].column) != i) return false;
    if (TableColumns[i].title.size() > TableColumns[i].width) return false;
    if (i > 0 && TableColumns[i].start != TableColumns[i - 1].start + TableColumns[i - 1].width + 1)
      return false;
  }
  return TableColumns[0].start == 0;
}
static_assert(ColumnsAdjoin());

// The column's characters in a fixed-width row, padding included.
constexpr std::string_view ColumnText(std::string_view row, Column column) {
  return row.substr(LayoutOf(column).start, LayoutOf(column).width);
}

inline constexpr std::size_t RowLength = TableColumns.back().start + TableColumns.back().width;

}  // namespace kanalkit

#include "table/table_reader.h"

#include "table/text_rules.h"

namespace kanalkit {

RowFields SplitTableLine(std::string_view line, char& fieldSeparator) {
  RowFields row;
  const std::string_view trimmed = TrimBlanks(line);
  if (trimmed.find(';') != std::string_view::npos) fieldSeparator = ';';
  if (trimmed.find('\t') != std::string_view::npos) fieldSeparator = '\t';

  // Quotes are blanked, nothing more: a quoted separator still splits.
  std::string text(trimmed);
  for (char& c : text) {
    if (c == '"') c = ' ';
  }

  const std::string_view view(text);
  std::size_t start = 0;
  std::size_t index = 0;
  // No separator chosen yet: the line is one field (a NUL byte in it is no separator).
  if (fieldSeparator != '\0') {
    for (; index < 8; ++index) {
      const std::size_t position = view.find(fieldSeparator, start);
      if (position == std::string_view::npos) break;
      row.fields[index] = TrimBlanks(view.substr(start, position - start));
      start = position + 1;
    }
  }
  row.separators = static_cast<int>(index);
  // Field 9 takes everything after the eighth separator, further separators included; with
  // fewer separators the rest of the line lands in the next field and the row is unusable.
  row.fields[index] = TrimBlanks(view.substr(start));
  row.incomplete = row[Column::Mode].empty() || row[Column::Frequency].empty();
  return row;
}

}  // namespace kanalkit

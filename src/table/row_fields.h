// The nine field texts of one table line, as the reader splits them.
#pragma once

#include <array>
#include <string>

#include "table/columns.h"

namespace kanalkit {

struct RowFields {
  // fields[0] is field 1 (m) ... fields[8] is field 9 (n); no leading or trailing blanks.
  std::array<std::string, TableColumns.size()> fields;
  const std::string& operator[](Column column) const { return fields[Index(column)]; }
  // Set unless Mod (field 4) and Frequenz (field 5) are both non-empty.
  bool incomplete = true;
  // How many of the first eight separators the line held (0 to 8). A non-empty line with
  // fewer than eight has no defined split and must never reach the radio.
  int separators = 0;
};

}  // namespace kanalkit

// The nine field texts of one table line, as the table reader hands them to the encoder.
#pragma once

#include <array>
#include <string>

namespace kanalkit {

struct RowFields {
  // field[0] is field 1 (m) ... field[8] is field 9 (n); no leading or trailing blanks.
  std::array<std::string, 9> field;
  // Set unless Mod (field 4) and Frequenz (field 5) are both non-empty.
  bool Incomplete = true;
  // How many of the first eight separators the line held (0 to 8). A non-empty line with
  // fewer than eight has no defined split and must never reach the radio.
  int separators = 0;
};

}  // namespace kanalkit

#include "table/unfinished_readout.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "table/table_format.h"

namespace kanalkit {

namespace {

constexpr std::size_t LineLength = RowLength + 2;  // with CR LF
// 0-based columns of the row's marks and number.
constexpr std::size_t SMarkColumn = 2;
constexpr std::size_t NumberColumn = 4;
constexpr std::size_t NMarkColumn = 43;
static_assert(RowTemplate[SMarkColumn - 1] == ';' && RowTemplate[NMarkColumn - 1] == ';');

// Whether the byte can stand at this column of line n (0 is the header, 1 to 210 the rows).
// Besides the fixed characters a row holds only the decoder's bytes 32 to 127, ";" included.
bool Fits(int n, std::size_t column, int byte) {
  if (column == RowLength) return byte == '\r';
  if (column == RowLength + 1) return byte == '\n';
  if (n == 0) return byte == static_cast<unsigned char>(TableHeader[column]);
  if (column == 0) return byte == (n > LastChannelOfKindM ? 'P' : 'M');
  if (column == SMarkColumn || column == NMarkColumn) return byte == ' ' || byte == '*';
  if (column >= NumberColumn && column < NumberColumn + 3) {
    static constexpr std::array<int, 3> Place{100, 10, 1};
    return byte == '0' + n / Place[column - NumberColumn] % 10;
  }
  // SeparatorPositions are 1-based.
  if (std::find(SeparatorPositions.begin(), SeparatorPositions.end(), column + 1) !=
      SeparatorPositions.end()) {
    return byte == ';';
  }
  return byte >= 32 && byte <= 127;
}

}  // namespace

bool IsUnfinishedReadout(ByteSource& source) {
  int line = 0;
  std::size_t column = 0;
  for (int byte = source.Next(); byte >= 0; byte = source.Next()) {
    // Anything after the 210th row, or one byte off, is not the readout's.
    if (line > ChannelCount || !Fits(line, column, byte)) return false;
    if (++column == LineLength) {
      ++line;
      column = 0;
    }
  }
  return line <= ChannelCount;
}

}  // namespace kanalkit

// Splitting a line of a channel table into its nine field texts (the lines themselves come from
// BoundedLineReader). Hands on text only; numbers and ranges are the encoder's business.
#pragma once

#include <string>
#include <string_view>

#include "table/row_fields.h"

namespace kanalkit {

// Splits one line at fieldSeparator, which the line may change to ";" or TAB and which the
// caller carries from line to line, starting at '\0' (no separator yet).
RowFields SplitTableLine(std::string_view line, char& fieldSeparator);

}  // namespace kanalkit

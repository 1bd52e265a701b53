// Small text rules the program applies in several places: trimming only blanks (code 32, not
// tabs), and the value of a single digit character.
#pragma once

#include <string>
#include <string_view>

namespace kanalkit {

std::string_view TrimBlanks(std::string_view text);

// The numeric value of one character: its digit value for '0' to '9', otherwise 0.
int DigitValue(char c);

}  // namespace kanalkit

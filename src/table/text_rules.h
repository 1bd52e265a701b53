// Small text rules of the table: trimming only blanks (code 32, not tabs), the value of a single
// digit character, how a line's bytes become the program's text, and how a Name field becomes
// the name the radio holds.
#pragma once

#include <string>
#include <string_view>

namespace kanalkit {

std::string_view TrimBlanks(std::string_view text);

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The numeric value of one character: its digit value for '0' to '9', otherwise 0.
constexpr int DigitValue(char c) { return IsDigit(c) ? c - '0' : 0; }

// What a UTF-8 editor may put before the first line.
inline constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// A table line's bytes as the program's UTF-8 text. A line that is valid UTF-8 with a character
// beyond ASCII was saved by a UTF-8 editor (a leading byte-order mark dropped, a letter written
// as base and combining mark composed first, so that "Mu" U+0308 "ller" is "Müller"; a
// character Windows-1252 lacks becomes U+FFFD, which the radio gets as a blank); any other line
// is Windows-1252, as the program writes its tables. Either way the text holds only what the
// code page holds, so a table shows the same whichever way it was saved.
std::string DecodeTableLine(std::string_view line);

// The name bytes the radio is sent for a Name field (UTF-8): one Windows-1252 byte a character
// (NoCp1252Character for one the code page lacks), German umlauts and ß spelled out in the
// letter's own case (ä ae, Ä Ae, ß ss), in an all-capital name in capitals (Ä AE, ß SS), so that
// "Köln" goes out as Koeln and "KÖLN" as KOELN, never as "K LN". Every other letter keeps its
// case, as the radio stores and shows names; ASCII names pass unchanged. The encoder cuts to
// eight and sends blanks for what the radio cannot show.
std::string RadioNameOf(std::string_view field);
// The field holds a letter that RadioNameOf spells out.
bool SpellsOutLetters(std::string_view field);

}  // namespace kanalkit

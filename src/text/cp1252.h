// The text helpers of the table and the radio's name bytes, each in one copy: Windows-1252 (as
// table files and the radio hold text) to and from the program's UTF-8, and upper- and
// lower-casing of ASCII letters. Pure functions; no Qt, no locale.
#pragma once

#include <string>
#include <string_view>

#include "text/utf8.h"

namespace kanalkit {

// A byte the code page leaves undefined; it stands for a character Windows-1252 lacks, shows as
// U+FFFD and, being above 127, never reaches the radio as a letter.
inline constexpr char NoCp1252Character = '\x81';

// The Unicode code point of one Windows-1252 byte (U+FFFD for the five undefined bytes).
char32_t Cp1252ToUnicode(unsigned char byte);

// The Windows-1252 byte of a code point, or '\0' when the code page lacks it (the capital
// sharp s becomes the small one).
char UnicodeToCp1252(char32_t c);

// UTF-8 with each base letter and combining mark that compose into a letter of the code page
// composed ("u" U+0308 becomes "ü", as the composed form NFC has it); everything else,
// bytes that are no UTF-8 included, passes unchanged.
std::string ComposedLatin(std::string_view text);

// Windows-1252 bytes → UTF-8.
std::string Cp1252ToUtf8(std::string_view text);

// UTF-8 with only what Windows-1252 holds: every other character, and every byte that is no
// UTF-8, becomes U+FFFD (the capital sharp s becomes the small one).
std::string WithinCp1252(std::string_view text);

// UTF-8 → Windows-1252 bytes; characters the code page lacks, and bytes that are no UTF-8,
// become substitute.
std::string Utf8ToCp1252(std::string_view text, char substitute);

// ASCII letters only; every other byte, Windows-1252 or UTF-8, passes unchanged.
std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);

}  // namespace kanalkit

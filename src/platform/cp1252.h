// Windows-1252, the program's 8-bit text encoding, and UTF-8, the encoding of our source files
// and of Qt's conversions. Pure functions; no Qt.
#pragma once

#include <string>
#include <string_view>

namespace kanalkit {

// The Unicode code point of one Windows-1252 byte (undefined bytes map to themselves).
char32_t Cp1252ToUnicode(unsigned char byte);

// Windows-1252 bytes → UTF-8.
std::string Cp1252ToUtf8(std::string_view text);

// UTF-8 → Windows-1252; characters the code page lacks become "?". Used for the program's own
// German texts, which are written as UTF-8 in the source.
std::string Utf8ToCp1252(std::string_view text);

}  // namespace kanalkit

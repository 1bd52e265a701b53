// The program's one UTF-8 decoder and encoder, for the window and the text helpers above it.
// Pure functions; no Qt, no locale.
#pragma once

#include <string>
#include <string_view>

namespace kanalkit {

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t c);

// The code point of the UTF-8 sequence at text[i], moving i past it. -1, with i one byte on,
// for a byte that starts no valid sequence (overlong forms, surrogates, cut sequences and
// values above U+10FFFF included).
long NextUtf8CodePoint(std::string_view text, std::size_t& i);

// Valid UTF-8 holding at least one character outside ASCII: a text that can only have been
// written as UTF-8, since Windows-1252 letters such as "ä" alone are never valid UTF-8.
bool IsUtf8BeyondAscii(std::string_view text);

}  // namespace kanalkit

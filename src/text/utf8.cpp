/*
 * Converts code points to UTF-8 and back; NextUtf8CodePoint holds the validity checks, and
 * IsUtf8BeyondAscii walks a text with it until the first -1.
 */
#include "text/utf8.h"

namespace kanalkit {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// text[i] is read unchecked, so i must be below text.size().
long NextUtf8CodePoint(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  // 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only start overlong forms, and 0xF5
  // on would pass U+10FFFF.
  const int more = lead >= 0xC2 && lead < 0xE0   ? 1
                   : lead >= 0xE0 && lead < 0xF0 ? 2
                   : lead >= 0xF0 && lead < 0xF5 ? 3
                                                 : -1;
  if (more < 0) return -1;
  const std::size_t start = i;
  // Keeps the lead's payload bits: C3 BC gives 3, then 3 << 6 | 0x3C = 0xFC, "ü".
  long code = lead & (0x3F >> more);
  for (int k = 0; k < more; ++k) {
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // Gives back the bytes taken, so E2 41 yields -1 and then "A".
      i = start;
      return -1;
    }
    code = code << 6 | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  constexpr long Smallest[] = {0, 0x80, 0x800, 0x10000};
  if (code < Smallest[more] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
    i = start;
    return -1;
  }
  return code;
}

bool IsUtf8BeyondAscii(std::string_view text) {
  bool beyond = false;
  // No step here: each call moves i on, even for -1.
  for (std::size_t i = 0; i < text.size();) {
    const long code = NextUtf8CodePoint(text, i);
    if (code < 0) return false;
    beyond = beyond || code >= 0x80;
  }
  return beyond;
}

}  // namespace kanalkit

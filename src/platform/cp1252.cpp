/*
 * Converts text between UTF-8 and code page 1252 by way of single Unicode code points. One table
 * serves both directions: indexed by byte on the way to Unicode, searched by value on the way
 * back. Neither direction reports an error; on the way to the code page, a character it lacks or a
 * malformed lead byte becomes a question mark.
 */
#include "platform/cp1252.h"

#include <array>

namespace kanalkit {

namespace {

// 0x80 to 0x9F; the rest of the code page equals Latin-1. Zero marks the five undefined bytes.
constexpr std::array<char32_t, 32> HighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The euro sign, 0x20AC, takes the three-byte branch and becomes E2 82 AC.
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

char UnicodeToCp1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (std::size_t i = 0; i < HighControls.size(); ++i) {
    if (HighControls[i] == c && c != 0) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

char32_t Cp1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) {
    char32_t c = HighControls[byte - 0x80];
    // An undefined byte such as 0x81 keeps its own value as the code point, so no byte is dropped
    // here.
    return c != 0 ? c : byte;
  }
  return byte;
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(ch)));
  return out;
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    char32_t c;
    std::size_t len;
    if (b < 0x80) {
      c = b, len = 1;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F, len = 2;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F, len = 3;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07, len = 4;
    } else {
      // A byte that cannot start a sequence costs one question mark, and reading resumes at the
      // next byte.
      out += '?';
      ++i;
      continue;
    }
    // A sequence cut off by the end of the text gives a single question mark; going on would read
    // past the view.
    if (i + len > text.size()) {
      out += '?';
      break;
    }
    // Each further byte adds six bits: E2 80 93 grows from 0x2 to 0x80 to 0x2013, which the table
    // turns into byte 0x96.
    for (std::size_t k = 1; k < len; ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out += UnicodeToCp1252(c);
    i += len;
  }
  return out;
}

}  // namespace kanalkit

#include "text/cp1252.h"

#include <array>

#include "text/utf8.h"

namespace kanalkit {

namespace {

// 0x80 to 0x9F; the rest of the code page equals Latin-1. Zero marks the five undefined bytes.
constexpr std::array<char32_t, 32> HighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Letters of the code page that editors (macOS ones among them) may write as a base letter and
// a combining mark: each such pair and the one letter it composes into, as the composed form
// (NFC) has it. Marks that compose into no letter of the code page are left as they are.
struct Composition {
  char32_t base;
  char32_t mark;
  char32_t letter;
};
constexpr char32_t Grave = 0x300, Acute = 0x301, Circumflex = 0x302, Tilde = 0x303,
                   Diaeresis = 0x308, Ring = 0x30A, Caron = 0x30C, Cedilla = 0x327;
constexpr auto Compositions = std::to_array<Composition>({
    {'A', Grave, 0xC0},      {'E', Grave, 0xC8},      {'I', Grave, 0xCC},
    {'O', Grave, 0xD2},      {'U', Grave, 0xD9},      {'a', Grave, 0xE0},
    {'e', Grave, 0xE8},      {'i', Grave, 0xEC},      {'o', Grave, 0xF2},
    {'u', Grave, 0xF9},      {'A', Acute, 0xC1},      {'E', Acute, 0xC9},
    {'I', Acute, 0xCD},      {'O', Acute, 0xD3},      {'U', Acute, 0xDA},
    {'Y', Acute, 0xDD},      {'a', Acute, 0xE1},      {'e', Acute, 0xE9},
    {'i', Acute, 0xED},      {'o', Acute, 0xF3},      {'u', Acute, 0xFA},
    {'y', Acute, 0xFD},      {'A', Circumflex, 0xC2}, {'E', Circumflex, 0xCA},
    {'I', Circumflex, 0xCE}, {'O', Circumflex, 0xD4}, {'U', Circumflex, 0xDB},
    {'a', Circumflex, 0xE2}, {'e', Circumflex, 0xEA}, {'i', Circumflex, 0xEE},
    {'o', Circumflex, 0xF4}, {'u', Circumflex, 0xFB}, {'A', Tilde, 0xC3},
    {'N', Tilde, 0xD1},      {'O', Tilde, 0xD5},      {'a', Tilde, 0xE3},
    {'n', Tilde, 0xF1},      {'o', Tilde, 0xF5},      {'A', Diaeresis, 0xC4},
    {'E', Diaeresis, 0xCB},  {'I', Diaeresis, 0xCF},  {'O', Diaeresis, 0xD6},
    {'U', Diaeresis, 0xDC},  {'Y', Diaeresis, 0x178}, {'a', Diaeresis, 0xE4},
    {'e', Diaeresis, 0xEB},  {'i', Diaeresis, 0xEF},  {'o', Diaeresis, 0xF6},
    {'u', Diaeresis, 0xFC},  {'y', Diaeresis, 0xFF},  {'A', Ring, 0xC5},
    {'a', Ring, 0xE5},       {'C', Cedilla, 0xC7},    {'c', Cedilla, 0xE7},
    {'S', Caron, 0x160},     {'s', Caron, 0x161},     {'Z', Caron, 0x17D},
    {'z', Caron, 0x17E},
});
static_assert(Compositions.size() == 58);

char CaseShifted(char c, char from, char to) {
  return c >= from && c <= static_cast<char>(from + 25) ? static_cast<char>(c - from + to) : c;
}

}  // namespace

char32_t Cp1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) {
    const char32_t c = HighControls[byte - 0x80];
    return c != 0 ? c : char32_t{0xFFFD};
  }
  return byte;
}

char UnicodeToCp1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  // The capital sharp s is newer than the code page; its small letter stands in for it.
  if (c == 0x1E9E) return '\xDF';
  for (std::size_t i = 0; i < HighControls.size(); ++i) {
    if (HighControls[i] == c && c != 0) return static_cast<char>(0x80 + i);
  }
  return '\0';
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(ch)));
  return out;
}

std::string WithinCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const long code = NextUtf8CodePoint(text, i);
    const char byte = code < 0 ? '\0' : UnicodeToCp1252(static_cast<char32_t>(code));
    AppendUtf8(out, byte != '\0' || code == 0 ? Cp1252ToUnicode(static_cast<unsigned char>(byte))
                                              : U'\uFFFD');
  }
  return out;
}

std::string ComposedLatin(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  long previous = -1;  // the last code point appended, while it may still take a mark
  std::size_t previousAt = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const long code = NextUtf8CodePoint(text, i);
    if (code < 0) {
      out.append(text.substr(at, i - at));
      previous = -1;
      continue;
    }
    const Composition* composition = nullptr;
    for (const Composition& c : Compositions) {
      if (c.base == static_cast<char32_t>(previous) && c.mark == static_cast<char32_t>(code))
        composition = &c;
    }
    if (composition != nullptr) {
      out.resize(previousAt);
      AppendUtf8(out, composition->letter);
      previous = -1;  // a letter of the code page takes no second mark
      continue;
    }
    previousAt = out.size();
    previous = code;
    out.append(text.substr(at, i - at));
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view text, char substitute) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const long code = NextUtf8CodePoint(text, i);
    const char byte = code < 0 ? '\0' : UnicodeToCp1252(static_cast<char32_t>(code));
    out += byte != '\0' || code == 0 ? byte : substitute;
  }
  return out;
}

std::string AsciiUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = CaseShifted(c, 'a', 'A');
  return out;
}

std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = CaseShifted(c, 'A', 'a');
  return out;
}

}  // namespace kanalkit

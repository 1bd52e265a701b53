#include "table/text_rules.h"

#include <array>

#include "text/utf8.h"
#include "text/cp1252.h"

namespace kanalkit {

namespace {

struct Spelling {
  char32_t letter;
  std::string_view text;      // within a name of mixed or small letters
  std::string_view capitals;  // within an all-capital name
};
constexpr std::array<Spelling, 7> GermanSpellings{{
    {U'ä', "ae", "ae"},
    {U'ö', "oe", "oe"},
    {U'ü', "ue", "ue"},
    {U'Ä', "Ae", "AE"},
    {U'Ö', "Oe", "OE"},
    {U'Ü', "Ue", "UE"},
    {U'ß', "ss", "SS"},
}};
static_assert(GermanSpellings.size() == 7);

const Spelling* SpellingOf(long code) {
  for (const Spelling& s : GermanSpellings) {
    // A negative code is no character and must not be cast, or it would turn into a large letter
    // value.
    if (code >= 0 && s.letter == static_cast<char32_t>(code)) return &s;
  }
  return nullptr;
}

// Letters of Latin-1, the only ones a name keeps: capitals A to Z and À to Þ (not ×), small
// letters a to z and ß to ÿ (not ÷).
bool IsCapital(long code) {
  return (code >= 'A' && code <= 'Z') || (code >= 0xC0 && code <= 0xDE && code != 0xD7);
}
bool IsSmall(long code) {
  return (code >= 'a' && code <= 'z') || (code >= 0xDF && code <= 0xFF && code != 0xF7);
}

// A name written in capitals, such as "KÖLN" or "STRAßE" (ß has no capital in common use).
bool AllCapitals(std::string_view field) {
  bool capital = false;
  for (std::size_t i = 0; i < field.size();) {
    const long code = NextUtf8CodePoint(field, i);
    if (code == U'ß') continue;
    if (IsSmall(code)) return false;
    capital = capital || IsCapital(code);
  }
  return capital;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  auto first = text.find_first_not_of(' ');
  // A text of blanks alone has no first character to cut from, and substr would throw at npos.
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string DecodeTableLine(std::string_view line) {
  // Removed before the encoding is judged, since the mark would otherwise remain as characters in
  // front of the first field.
  if (line.substr(0, ByteOrderMark.size()) == ByteOrderMark)
    line.remove_prefix(ByteOrderMark.size());
  if (!IsUtf8BeyondAscii(line)) return Cp1252ToUtf8(line);
  return WithinCp1252(ComposedLatin(line));
}

std::string RadioNameOf(std::string_view field) {
  const bool capitals = AllCapitals(field);
  std::string name;
  for (std::size_t i = 0; i < field.size();) {
    const std::size_t at = i;
    const Spelling* spelling = SpellingOf(NextUtf8CodePoint(field, i));
    if (spelling == nullptr) {
      name += field.substr(at, i - at);
    } else {
      name += capitals ? spelling->capitals : spelling->text;
    }
  }
  // The radio's bytes: one a character, so that the encoder's cut to eight counts characters.
  return Utf8ToCp1252(name, NoCp1252Character);
}

bool SpellsOutLetters(std::string_view field) {
  for (std::size_t i = 0; i < field.size();) {
    if (SpellingOf(NextUtf8CodePoint(field, i)) != nullptr) return true;
  }
  return false;
}

}  // namespace kanalkit

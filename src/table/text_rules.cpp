/*
 * Trims fields, brings a table line's bytes into one UTF-8 form and turns a Name field into the
 * radio's bytes. Lines are decoded first, so RadioNameOf and SpellsOutLetters work on UTF-8. Both
 * look letters up in the same spelling table and therefore agree on which names are changed.
 */
#include "table/text_rules.h"

#include <array>

#include "platform/utf8.h"
#include "table/cp1252.h"

namespace kanalkit {

namespace {

struct Spelling {
  char32_t letter;
  std::string_view text;
};
constexpr std::array<Spelling, 7> GermanSpellings{{
    {U'ä', "ae"},
    {U'ö', "oe"},
    {U'ü', "ue"},
    {U'Ä', "AE"},
    {U'Ö', "OE"},
    {U'Ü', "UE"},
    {U'ß', "ss"},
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
  std::string name;
  bool spelled = false;
  for (std::size_t i = 0; i < field.size();) {
    const std::size_t at = i;
    const Spelling* spelling = SpellingOf(NextUtf8CodePoint(field, i));
    if (spelling == nullptr) {
      // NextUtf8CodePoint has moved i past the character, so this copies exactly its bytes,
      // whatever their number.
      name += field.substr(at, i - at);
    } else {
      name += spelling->text;
      spelled = true;
    }
  }
  // The radio's bytes: one a character, so that the encoder's cut to eight counts characters.
  const std::string bytes = Utf8ToCp1252(name, NoCp1252Character);
  // Upper-casing the whole name also covers the lower-case spellings: "Straße" becomes "Strasse"
  // and goes out as STRASSE.
  return spelled ? AsciiUpper(bytes) : bytes;
}

bool SpellsOutLetters(std::string_view field) {
  for (std::size_t i = 0; i < field.size();) {
    if (SpellingOf(NextUtf8CodePoint(field, i)) != nullptr) return true;
  }
  return false;
}

}  // namespace kanalkit

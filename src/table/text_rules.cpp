#include "table/text_rules.h"

#include <array>

#include "platform/cp1252.h"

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

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string DecodeTableLine(std::string_view line) {
  if (line.substr(0, ByteOrderMark.size()) == ByteOrderMark)
    line.remove_prefix(ByteOrderMark.size());
  if (!IsUtf8BeyondAscii(line)) return std::string(line);
  return Utf8ToCp1252(ComposedLatin(line), NoCp1252Character);
}

std::string RadioNameOf(std::string_view field) {
  std::string name;
  bool spelled = false;
  for (char c : field) {
    const Spelling* spelling = nullptr;
    for (const Spelling& s : GermanSpellings) {
      if (s.letter == Cp1252ToUnicode(static_cast<unsigned char>(c))) spelling = &s;
    }
    if (spelling == nullptr) {
      name += c;
    } else {
      name += spelling->text;
      spelled = true;
    }
  }
  return spelled ? AsciiUpper(name) : name;
}

}  // namespace kanalkit

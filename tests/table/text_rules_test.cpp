#include "table/text_rules.h"

#include <gtest/gtest.h>

namespace kanalkit {
namespace {

// A line is UTF-8 only when all of it is valid UTF-8 and something in it is beyond ASCII;
// everything else is the program's Windows-1252 as it stands.
TEST(DecodeTableLine, Utf8WhenTheWholeLineIsValidUtf8BeyondAscii) {
  struct Case {
    const char* what;
    std::string line;
    std::string text;
  } const cases[] = {
      {"ASCII", "M; ;001;FM ;14550000", "M; ;001;FM ;14550000"},
      {"UTF-8 umlaut", "K\xC3\xB6ln", "K\xF6ln"},
      {"UTF-8 euro sign", "\xE2\x82\xAC", "\x80"},
      {"a character the code page lacks", "\xC5\x82", "\x81"},
      {"four-byte character", "\xF0\x9F\x93\xBB!", "\x81!"},
      {"byte-order mark dropped", "\xEF\xBB\xBFm;s", "m;s"},
      {"capital sharp s as the small one",
       "STRA\xE1\xBA\x9E"
       "E",
       "STRA\xDF"
       "E"},
      {"Windows-1252 umlaut", "K\xF6ln", "K\xF6ln"},
      {"Windows-1252 pair that looks like a lead byte", "\xC4\xC3", "\xC4\xC3"},
      {"overlong form is no UTF-8", "\xC0\xAF\xC3\xB6", "\xC0\xAF\xC3\xB6"},
      {"surrogate is no UTF-8", "\xED\xA0\x80\xC3\xB6", "\xED\xA0\x80\xC3\xB6"},
      {"sequence cut at the end", "\xC3\xB6\xC3", "\xC3\xB6\xC3"},
      {"mixed: UTF-8 and Windows-1252", "\xC3\xB6\xF6", "\xC3\xB6\xF6"},
      // Letters written as base and combining mark (macOS, some editors) are composed first.
      {"u and a combining diaeresis", "Mu\xCC\x88ller", "M\xFCller"},
      {"capital letters of the code page's upper half", "Y\xCC\x88S\xCC\x8C", "\x9F\x8A"},
      {"ring, cedilla, acute",
       "A\xCC\x8A"
       "c\xCC\xA7"
       "e\xCC\x81",
       "\xC5\xE7\xE9"},
      {"a mark on a letter it does not compose with", "x\xCC\x88", "x\x81"},
      {"a mark without a letter", "\xCC\x88x", "\x81x"},
      {"a second mark", "u\xCC\x88\xCC\x88", "\xFC\x81"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeTableLine(c.line), c.text) << c.what;
}

TEST(RadioNameOf, UmlautsSpelledOutAndSuchANameUpperCased) {
  struct Case {
    std::string field;  // Windows-1252
    std::string name;
  } const cases[] = {
      {"K\xF6ln", "KOELN"},
      {"\xC4\xD6\xDC\xE4\xF6\xFC\xDF", "AEOEUEAEOEUESS"},
      {"Stra\xDF"
       "e 1",
       "STRASSE 1"},
      {"Anruf 2m", "Anruf 2m"},
      {"Caf\xE9", "Caf\xE9"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RadioNameOf(c.field), c.name) << c.field;
}

}  // namespace
}  // namespace kanalkit

#include "table/text_rules.h"

#include <gtest/gtest.h>

namespace kanalkit {
namespace {

// A line is UTF-8 only when all of it is valid UTF-8 and something in it is beyond ASCII;
// everything else is Windows-1252. Either way the text is UTF-8 within what the code page holds.
TEST(DecodeTableLine, Utf8WhenTheWholeLineIsValidUtf8BeyondAscii) {
  struct Case {
    const char* what;
    std::string line;
    std::string text;
  } const cases[] = {
      {"ASCII", "M; ;001;FM ;14550000", "M; ;001;FM ;14550000"},
      {"UTF-8 umlaut", "K\xC3\xB6ln", "Köln"},
      {"UTF-8 euro sign", "\xE2\x82\xAC", "€"},
      {"a character the code page lacks", "\xC5\x82", "\uFFFD"},
      {"four-byte character", "\xF0\x9F\x93\xBB!", "\uFFFD!"},
      {"byte-order mark dropped", "\xEF\xBB\xBFm;s", "m;s"},
      {"capital sharp s as the small one",
       "STRA\xE1\xBA\x9E"
       "E",
       "STRAßE"},
      {"Windows-1252 umlaut", "K\xF6ln", "Köln"},
      {"Windows-1252 euro sign", "\x80", "€"},
      {"a byte Windows-1252 leaves undefined", "A\x8D", "A\uFFFD"},
      {"Windows-1252 pair that looks like a lead byte", "\xC4\xC3", "ÄÃ"},
      {"overlong form is no UTF-8", "\xC0\xAF\xC3\xB6", "À¯Ã¶"},
      {"surrogate is no UTF-8", "\xED\xA0\x80\xC3\xB6", "í\u00A0€Ã¶"},
      {"sequence cut at the end", "\xC3\xB6\xC3", "Ã¶Ã"},
      {"mixed: UTF-8 and Windows-1252", "\xC3\xB6\xF6", "Ã¶ö"},
      // Letters written as base and combining mark (macOS, some editors) are composed first.
      {"u and a combining diaeresis", "Mu\xCC\x88ller", "Müller"},
      {"capital letters of the code page's upper half", "Y\xCC\x88S\xCC\x8C", "ŸŠ"},
      {"ring, cedilla, acute",
       "A\xCC\x8A"
       "c\xCC\xA7"
       "e\xCC\x81",
       "Åçé"},
      {"a mark on a letter it does not compose with", "x\xCC\x88", "x\uFFFD"},
      {"a mark without a letter", "\xCC\x88x", "\uFFFDx"},
      {"a second mark", "u\xCC\x88\xCC\x88", "ü\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeTableLine(c.line), c.text) << c.what;
}

// Umlauts spelled out in the letter's own case, in capitals within an all-capital name; every
// other letter as it was.
TEST(RadioNameOf, UmlautsSpelledOutInTheirCaseAndTheNameKeepsItsCase) {
  struct Case {
    std::string field;
    std::string name;  // the radio's bytes
    bool spelled;
  } const cases[] = {
      {"Köln Süd", "Koeln Sued", true},
      {"Koeln Sued", "Koeln Sued", false},
      {"KÖLN SÜD", "KOELN SUED", true},
      {"Öl", "Oel", true},
      {"ÖL 2M", "OEL 2M", true},
      {"Ö", "OE", true},
      {"Ö 1", "OE 1", true},
      {"ÄÖÜäöüß", "AeOeUeaeoeuess", true},
      {"Straße 1", "Strasse 1", true},
      {"STRAßE", "STRASSE", true},
      {"Müller-ÄRA", "Mueller-AeRA", true},
      {"CAFÉ Ü", "CAF\xC9 UE", true},
      {"Anruf 2m", "Anruf 2m", false},
      {"Café", "Caf\xE9", false},
      {"\u0141x", "\x81x", false},  // one byte for a character the code page lacks
      {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RadioNameOf(c.field), c.name) << c.field;
    EXPECT_EQ(SpellsOutLetters(c.field), c.spelled) << c.field;
  }
}

}  // namespace
}  // namespace kanalkit

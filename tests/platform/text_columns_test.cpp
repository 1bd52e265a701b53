// Help texts fitted to an 80-column console: what fits stays, paragraphs and option entries are
// wrapped as wholes under their own indentation, a usage line's options stay whole.
#include "platform/text_columns.h"

#include <gtest/gtest.h>

namespace kanalkit {
namespace {

// Each row is compared on its own, and a mismatch doesn't stop the loop, so one run reports every
// failing row by its what.
TEST(FitColumns, WrapsWhatRunsPastTheLastColumnAndLeavesTheRest) {
  struct Case {
    const char* what;
    const char* text;
    // Must match exactly, line ends included. Some expected lines exceed the width on purpose: the
    // indented option group takes 33 columns because it may not be split.
    const char* fitted;
  } const cases[] = {
      {"lines that fit stay as written", "kurz\nauch kurz\n", "kurz\nauch kurz\n"},
      {"a paragraph wrapped as a whole, umlauts one column each",
       "Die Kanäle äöü werden gelesen\nund geschrieben, wie sie sind.\n",
       "Die Kanäle äöü\nwerden gelesen\nund geschrieben, wie\nsie sind.\n"},
      {"a short line ends a paragraph", "kurz\nDie Kanäle werden gelesen und geschrieben\n",
       "kurz\nDie Kanäle werden\ngelesen und\ngeschrieben\n"},
      {"an entry under its description", "  --mem DATEI die Datei der Auslesung\n",
       "  --mem DATEI die\n              Datei\n              der\n              Auslesung\n"},
      {"an entry with its continuation", "  -o DATEI   die Liste zum\n             Schreiben\n",
       "  -o DATEI   die\n             Liste\n             zum\n             Schreiben\n"},
      {"a heading starts a paragraph of its own",
       "Zeilen werden genannt und ausgelassen\nRückgabewert: 0 gut\n",
       "Zeilen werden\ngenannt und\nausgelassen\nRückgabewert: 0 gut\n"},
      {"a usage line keeps its options whole", "Aufruf: tool check [--radio DATEI [--mem M]]\n",
       "Aufruf: tool check\n        [--radio DATEI [--mem M]]\n"},
      {"a word longer than a line stays whole", "abcdefghijklmnopqrstuvwxyz\n",
       "abcdefghijklmnopqrstuvwxyz\n"},
      {"no line end at the end stays so", "eins zwei drei vier fünf sechs",
       "eins zwei drei vier\nfünf sechs"},
  };
  // A line may fill all 20 columns, as "und geschrieben, wie" does. Adding "Datei" to "  --mem
  // DATEI die" would make 23, so it moves down, indented by 14 to where the description starts.
  for (const Case& c : cases) EXPECT_EQ(FitColumns(c.text, 20), c.fitted) << c.what;
}

TEST(FitColumns, CountsCharactersNotBytes) {
  // In UTF-8 the ä takes two bytes, so a byte count would give 7.
  EXPECT_EQ(ColumnsOf("Kanäle"), 6u);
  // Each quotation mark takes three bytes: 7 bytes, 3 columns.
  EXPECT_EQ(ColumnsOf("„x“"), 3u);
  EXPECT_EQ(ColumnsOf(""), 0u);
}

}  // namespace
}  // namespace kanalkit

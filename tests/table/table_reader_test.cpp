/*
 * Checks how SplitTableLine cuts one line of a table into nine trimmed fields. The caller owns the
 * separator and passes it by reference: a line holding a tab or semicolon sets it, and a line with
 * neither is cut with what an earlier line left there. The result also carries the number of cuts
 * and a flag for a missing Mod or Frequenz, which are independent of each other.
 */
#include "table/table_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "table/table_format.h"

namespace kanalkit {
namespace {

using Fields = std::array<std::string, 9>;

// A quote counts as a blank and protects nothing: "A;B" in quotes is cut at its semicolon, the
// quote before A is trimmed away, and the one after B stays as the blank in "B ;*". Cutting stops
// at the eighth separator, so whatever follows remains in the ninth field, separators and inner
// blanks included.
TEST(SplitTableLineTest, SplitsRowsOfEveryForm) {
  const Fields fm{"M", "", "012", "FM", "14550000", "-R", "", "", ""};
  const Fields split{"M", "*", "013", "USB", "1420000", "1423000", "USB", "DL0ABC", "*"};
  struct Case {
    const char* what;
    std::string line;
    Fields fields;
    // Set when Mod or Frequenz is empty, whatever the number of separators: a line that ends after
    // Frequenz has only four and is still not incomplete.
    bool incomplete;
    int separators;
  } const cases[] = {
      {"the readout's row", "M; ;012;FM ;14550000;      -R;   ;        ; ", fm, false, 8},
      {"the readout's split row", "M;*;013;USB; 1420000; 1423000;USB;DL0ABC  ;*", split, false, 8},
      {"unpadded", "M;;012;FM;14550000;-R;;;", fm, false, 8},
      {"blanks around the line", "   M;;012;FM;14550000;-R;;;   ", fm, false, 8},
      {"fully quoted",
       "\"M\";\" \";\"012\";\"FM \";\"14550000\";\"      -R\";\"   \";\"        \";\" \"", fm,
       false, 8},
      {"quoted unpadded", "\"M\";\"\";\"012\";\"FM\";\"14550000\";\"-R\";\"\";\"\";\"\"", fm, false,
       8},
      {"a quoted separator still splits",
       "M;;012;FM;14550000;-R;;\"A;B\";*",
       {"M", "", "012", "FM", "14550000", "-R", "", "A", "B ;*"},
       false,
       8},
      {"tabs win over semicolons",
       "M\t*\t013\tUSB\t1420000\t1423000\tUSB\tA;B C\t*",
       {"M", "*", "013", "USB", "1420000", "1423000", "USB", "A;B C", "*"},
       false,
       8},
      {"more than eight separators",
       "M;*;013;USB; 1420000; 1423000;USB;DL0;ABC  ;*",
       {"M", "*", "013", "USB", "1420000", "1423000", "USB", "DL0", "ABC  ;*"},
       false,
       8},
      {"channel not in use",
       "M; ;005;   ;        ;        ;   ;        ; ",
       {"M", "", "005", "", "", "", "", "", ""},
       true,
       8},
      {"Mod without Frequenz", "M;;5;FM;;;;;", {"M", "", "5", "FM", "", "", "", "", ""}, true, 8},
      {"Frequenz without Mod", "M;;5;;145;;;;", {"M", "", "5", "", "145", "", "", "", ""}, true, 8},
      {"only blanks are trimmed",
       "M;;1;\vFM;14550000\r;;;;*",
       {"M", "", "1", "\vFM", "14550000\r", "", "", "", "*"},
       false,
       8},
      {"empty line", "", Fields{}, true, 0},
      {"blanks only", "     ", Fields{}, true, 0},
      {"fewer than eight separators",
       "M;;012;FM;14550000",
       {"M", "", "012", "FM", "14550000", "", "", "", ""},
       false,
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts afresh for each case, so no case depends on the separator of the one before it.
    char separator = '\0';
    const RowFields row = SplitTableLine(c.line, separator);
    EXPECT_EQ(row.fields, c.fields);
    EXPECT_EQ(row.incomplete, c.incomplete);
    EXPECT_EQ(row.separators, c.separators);
  }
}

TEST(SplitTableLineTest, TheSeparatorCarriesFromLineToLine) {
  char separator = '\0';
  RowFields row = SplitTableLine("no separator yet", separator);
  EXPECT_EQ(separator, '\0');
  EXPECT_EQ(row.fields[0], "no separator yet");
  EXPECT_EQ(row.separators, 0);

  SplitTableLine("a;b", separator);
  EXPECT_EQ(separator, ';');
  // A tab replaces the semicolon chosen by the line before, so the choice is not fixed by the
  // first line.
  row = SplitTableLine("x\ty", separator);
  EXPECT_EQ(separator, '\t');
  EXPECT_EQ(row.fields[0], "x");
  EXPECT_EQ(row.fields[1], "y");

  // A line with neither keeps the tab, so its commas split nothing.
  row = SplitTableLine("M,,012,FM", separator);
  EXPECT_EQ(separator, '\t');
  EXPECT_EQ(row.separators, 0);
  EXPECT_EQ(row.fields[0], "M,,012,FM");

  SplitTableLine("back;to;semicolons", separator);
  EXPECT_EQ(separator, ';');
}

TEST(SplitTableLineTest, ReadsTheReadoutsOwnTable) {
  char separator = '\0';
  for (int n = 1; n <= ChannelCount; ++n) {
    SCOPED_TRACE(n);
    const RowFields row = SplitTableLine(ComposeChannelRow(n, nullptr), separator);
    EXPECT_EQ(row[Column::Kind], n > 200 ? "P" : "M");
    // stoi reads decimal despite the leading zeros, so "010" is 10; it would throw if the field
    // came back empty.
    EXPECT_EQ(std::stoi(row[Column::Number]), n);
    EXPECT_TRUE(row.incomplete);
    EXPECT_EQ(row.separators, 8);
  }
}

TEST(SplitTableLineTest, LongLinesWithNulBytes) {
  // No separator chosen yet: NUL bytes are no separator.
  char separator = '\0';
  // The separator is still '\0' here, the same value as every byte of the line, so comparing bytes
  // with it unguarded would cut the line.
  RowFields row = SplitTableLine(std::string(10'000'000, '\0'), separator);
  EXPECT_EQ(row.separators, 0);
  EXPECT_EQ(row.fields[0].size(), 10'000'000u);

  std::string line;
  // Repeats NUL, semicolon, quote, x and blank, which gives 400,000 semicolons. Eight of them cut
  // within the first 40 bytes, and nearly two million bytes are left for the last field.
  for (int i = 0; i < 2'000'000; ++i) line += "\0;\"x "[i % 5];
  row = SplitTableLine(line, separator);
  EXPECT_EQ(row.separators, 8);
  EXPECT_GT(row[Column::NameMark].size(), 1'000'000u);
}

}  // namespace
}  // namespace kanalkit

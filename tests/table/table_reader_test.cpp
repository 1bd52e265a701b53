#include "table/table_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "table/table_format.h"

namespace kanalkit {
namespace {

std::vector<std::string> AllLines(const std::string& bytes) {
  StringSource source(bytes);
  LineReader reader(source);
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(line)) lines.push_back(line);
  EXPECT_FALSE(reader.ReadLine(line));  // the end stays the end
  EXPECT_TRUE(line.empty());
  return lines;
}

TEST(LineReaderTest, SplitsBytesIntoLines) {
  using std::string_literals::operator""s;
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  } const cases[] = {
      {"empty input", "", {}},
      {"CR LF", "A;1\r\nB;2\r\n", {"A;1", "B;2"}},
      {"LF alone", "A\nB\n", {"A", "B"}},
      {"missing final line end", "A\r\nB", {"A", "B"}},
      {"empty lines", "\n\r\n\n", {"", "", ""}},
      {"Ctrl+Z as the last byte", "A\r\nB\r\n\x1A", {"A", "B"}},
      {"Ctrl+Z ends an unterminated line", "A\r\nB\x1A", {"A", "B"}},
      {"nothing before Ctrl+Z", "\x1A", {}},
      {"Ctrl+Z in the middle is a byte",
       "A\x1A"
       "B\n\x1A\n",
       {"A\x1A"
        "B",
        "\x1A"}},
      {"only the last Ctrl+Z ends", "A\x1A\x1A", {"A\x1A"}},
      {"CR not before LF stays", "A\rB\r\r\nC\r", {"A\rB\r", "C\r"}},
      {"NUL bytes stay", "A\0B\n\0"s, {"A\0B"s, "\0"s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AllLines(c.bytes), c.lines);
  }
}

// Counts what the reader has taken, to show it holds one line and not the file.
class CountingSource : public ByteSource {
 public:
  explicit CountingSource(std::string text) : inner_(std::move(text)) {}
  int Next() override {
    ++taken;
    return inner_.Next();
  }
  int taken = 0;

 private:
  StringSource inner_;
};

TEST(LineReaderTest, TakesNoMoreThanTheLineAndOneByte) {
  CountingSource source("AB\r\nCD\r\nEF\r\n");
  LineReader reader(source);
  std::string line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "AB");
  EXPECT_LE(source.taken, 5);
}

TEST(LineReaderTest, VeryLongLine) {
  std::string bytes(10'000'000, 'x');
  bytes[5'000'000] = '\0';
  bytes += "\r\nlast";
  const std::vector<std::string> lines = AllLines(bytes);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 10'000'000u);
  EXPECT_EQ(lines[1], "last");
}

using Fields = std::array<std::string, 9>;

TEST(SplitTableLineTest, SplitsRowsOfEveryForm) {
  const Fields fm{"M", "", "012", "FM", "14550000", "-R", "", "", ""};
  const Fields split{"M", "*", "013", "USB", "1420000", "1423000", "USB", "DL0ABC", "*"};
  struct Case {
    const char* what;
    std::string line;
    Fields fields;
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
    EXPECT_EQ(row.fields[0], n > 200 ? "P" : "M");
    EXPECT_EQ(std::stoi(row.fields[2]), n);
    EXPECT_TRUE(row.incomplete);
    EXPECT_EQ(row.separators, 8);
  }
}

TEST(SplitTableLineTest, LongLinesWithNulBytes) {
  // No separator chosen yet: NUL bytes are no separator.
  char separator = '\0';
  RowFields row = SplitTableLine(std::string(10'000'000, '\0'), separator);
  EXPECT_EQ(row.separators, 0);
  EXPECT_EQ(row.fields[0].size(), 10'000'000u);

  std::string line;
  for (int i = 0; i < 2'000'000; ++i) line += "\0;\"x "[i % 5];
  row = SplitTableLine(line, separator);
  EXPECT_EQ(row.separators, 8);
  EXPECT_GT(row.fields[8].size(), 1'000'000u);
}

}  // namespace
}  // namespace kanalkit

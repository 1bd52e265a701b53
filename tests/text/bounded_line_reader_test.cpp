/*
 * Checks how a line reader with a byte limit splits input at CR, LF or CR LF, drops a final Ctrl+Z
 * and marks lines it had to cut. The table test drains a string through one reader and compares
 * text and cut mark together. Two further byte sources generate an enormous line and count the
 * bytes requested, so that memory use and read-ahead can be checked as well as the result.
 */
#include "text/bounded_line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kanalkit {
namespace {

using std::string_literals::operator""s;

struct Line {
  std::string text;
  // False by default, so a table entry such as {"A"} expects a whole line and {x4, true} a cut
  // one.
  bool cut = false;
  bool operator==(const Line&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Line.
void PrintTo(const Line& line, std::ostream* os) {
  *os << '"' << line.text << '"' << (line.cut ? " cut" : "");
}

std::vector<Line> AllLines(const std::string& bytes, std::size_t limit) {
  StringSource source(bytes);
  BoundedLineReader reader(source, limit);
  std::vector<Line> lines;
  std::string text;
  while (const LineStatus status = reader.ReadLine(text)) lines.push_back({text, status.cut});
  EXPECT_FALSE(reader.ReadLine(text));  // the end stays the end
  EXPECT_TRUE(text.empty());
  return lines;
}

TEST(BoundedLineReaderTest, SplitsBytesIntoLinesAndCutsLongOnes) {
  // Exactly fills the limit of 4 passed below; one more byte before the line end makes the line
  // cut.
  const std::string x4 = "xxxx";
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Line> lines;
  } const cases[] = {
      {"empty input", "", {}},
      {"CR LF", "A;1\r\nB;2\r\n", {{"A;1"}, {"B;2"}}},
      {"LF alone", "A\nB\n", {{"A"}, {"B"}}},
      {"missing final line end", "A\r\nB", {{"A"}, {"B"}}},
      {"empty lines", "\n\r\n\n", {{""}, {""}, {""}}},
      {"Ctrl+Z as the last byte", "A\r\nB\r\n\x1A", {{"A"}, {"B"}}},
      {"Ctrl+Z ends an unterminated line", "A\r\nB\x1A", {{"A"}, {"B"}}},
      {"nothing before Ctrl+Z", "\x1A", {}},
      {"Ctrl+Z in the middle is a byte",
       "A\x1A"
       "B\n\x1A\n",
       {{"A\x1A"
         "B"},
        {"\x1A"}}},
      {"CR alone ends a line", "A\rB\r\r\nC\r", {{"A"}, {"B"}, {""}, {"C"}}},
      {"CR-only line ends before Ctrl+Z", "A\rB\r\x1A", {{"A"}, {"B"}}},
      {"NUL bytes stay", "A\0B\n\0"s, {{"A\0B"s}, {"\0"s}}},
      // The limit in these cases is four bytes.
      {"exactly the limit with CR LF", x4 + "\r\n" + x4 + "\n" + x4, {{x4}, {x4}, {x4}}},
      {"one byte over", x4 + "y\r\nB\r\n", {{x4, true}, {"B"}}},
      {"exactly the limit with CR alone", x4 + "\r" + x4 + "y\rB", {{x4}, {x4, true}, {"B"}}},
      {"long last line before Ctrl+Z", x4 + x4 + "\x1A", {{x4, true}}},
      {"far over the limit", std::string(100000, 'z') + "\nB", {{"zzzz", true}, {"B"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AllLines(c.bytes, 4), c.lines);
  }
}

// Made byte by byte, so nothing but the reader could hold the line.
class HugeLine : public ByteSource {
 public:
  int Next() override {
    // After Length letters and one line feed sent_ stays at Length + 1, so each further call
    // reports the end again.
    if (sent_ > Length) return -1;
    return sent_++ < Length ? 'a' : '\n';
  }
  static constexpr long Length = 5'000'000;

 private:
  long sent_ = 0;
};

TEST(BoundedLineReaderTest, AHugeLineIsNeverHeld) {
  HugeLine source;
  BoundedLineReader reader(source, SettingsLineLimit);
  std::string line;
  const LineStatus status = reader.ReadLine(line);
  EXPECT_TRUE(status.read);
  EXPECT_TRUE(status.cut);
  EXPECT_EQ(line, std::string(SettingsLineLimit, 'a'));
  // Capacity is checked because a string shortened after growing keeps its storage; the factor of
  // two leaves room for growth by doubling.
  EXPECT_LE(line.capacity(), 2 * SettingsLineLimit);
  EXPECT_FALSE(reader.ReadLine(line));
}

class CountingSource : public ByteSource {
 public:
  explicit CountingSource(std::string text) : inner_(std::move(text)) {}
  int Next() override {
    // Counts calls, including one that finds the end.
    ++taken;
    return inner_.Next();
  }
  int taken = 0;

 private:
  StringSource inner_;
};

// A line is handed on as soon as it ends: the reader takes at most one byte beyond it.
TEST(BoundedLineReaderTest, TakesNoMoreThanTheLineAndOneByte) {
  CountingSource source("AB\r\nCD\r\nEF\r\n");
  BoundedLineReader reader(source, TableLineLimit);
  std::string line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "AB");
  // "AB" with CR LF is four bytes, plus the one allowed beyond.
  EXPECT_LE(source.taken, 5);
}

}  // namespace
}  // namespace kanalkit

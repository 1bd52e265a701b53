#include "table/unfinished_readout.h"

#include <gtest/gtest.h>

#include <string>

#include "table/table_format.h"

namespace kanalkit {
namespace {

// Rows as the readout composes them; a few channels carry columns, one with ";" in its name.
std::string Readout(int rows, std::string_view lineEnd = "\r\n") {
  std::string text = std::string(TableHeader) + std::string(lineEnd);
  for (int n = 1; n <= rows; ++n) {
    Channel channel;
    channel.skipMark = true;
    channel.frequency = 14550000;
    channel.duplex = Duplex::ShiftDown;
    channel.name = "RPT;DL\x7F ";
    channel.nameMark = true;
    const bool inUse = n % 7 == 3;
    text += ComposeChannelRow(n, inUse ? &channel : nullptr) + std::string(lineEnd);
  }
  return text;
}

bool Check(const std::string& bytes) {
  StringSource source(bytes);
  return IsUnfinishedReadout(source);
}

TEST(UnfinishedReadoutTest, OnlyWhatAStoppedReadoutLeavesCounts) {
  std::string edited = Readout(210);
  edited.replace(edited.find("RPT;DL"), 6, "HOME  ");
  std::string outOfOrder = Readout(3);
  std::swap(outOfOrder[46 + 46 + 6], outOfOrder[46 + 2 * 46 + 6]);  // 002 <-> 003
  std::string wrongKind = Readout(201);
  wrongKind[wrongKind.size() - 46] = 'M';
  std::string unmarked = Readout(3);
  unmarked[46 + 2 * 46 + 2] = '+';
  std::string moved = Readout(1);
  moved[46 + 7] = ' ';
  moved[46 + 8] = ';';
  std::string control = Readout(1);
  control[46 + 9] = '\t';

  const struct {
    const char* what;
    std::string bytes;
    bool unfinished;
  } cases[] = {
      {"complete table of 210 rows", Readout(210), false},
      {"complete table and one byte more", Readout(210) + "\r\n", false},
      {"user's edited table", edited, false},
      {"readout stopped before any row", Readout(0), true},
      {"readout stopped after one row", Readout(1), true},
      {"readout stopped after 209 rows", Readout(209), true},
      {"the 210th row cut short", Readout(210).substr(0, Readout(210).size() - 1), true},
      {"a row cut short", Readout(40) + "M; ;041;", true},
      {"header without CR LF", std::string(TableHeader), true},
      {"empty file", "", true},
      {"CR-only line ends", Readout(5, "\r"), false},
      {"LF-only line ends", Readout(5, "\n"), false},
      {"a one-line text", "Meine Kan\xE4le\r\n", false},
      {"rows out of order", outOfOrder, false},
      {"channel 201 of kind M", wrongKind, false},
      {"a mark other than * or blank", unmarked, false},
      {"a separator moved", moved, false},
      {"a control byte in a field", control, false},
      {"header with its blanks moved", "m;s;MNr;Mod;Frequenz;Duplex ;Mod;Name     ;n\r\n", false},
      {"a Ctrl+Z after the rows", Readout(2) + "\x1A", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Check(c.bytes), c.unfinished);
  }
}

TEST(UnfinishedReadoutTest, StopsReadingAtTheFirstByteThatDoesNotFit) {
  class Endless : public ByteSource {
   public:
    int Next() override { return ++taken, 'x'; }
    long taken = 0;
  } source;
  EXPECT_FALSE(IsUnfinishedReadout(source));
  EXPECT_EQ(source.taken, 1);
}

}  // namespace
}  // namespace kanalkit

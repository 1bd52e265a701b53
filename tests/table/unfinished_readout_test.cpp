/*
 * Covers the small text record kept beside a table whose readout did not finish. One form holds
 * the length and CRC-32 of the bytes written, and MatchesUnfinishedRecord reads a table through a
 * ByteSource to tell whether it still is exactly those bytes. The other form marks a readout under
 * way and carries the identity and kind of the previous table; ParseUnfinishedRecord tells the two
 * apart and answers None for text that is neither.
 */
#include "table/unfinished_readout.h"

#include <gtest/gtest.h>

#include <string>

#include "table/table_format.h"

namespace kanalkit {
namespace {

std::string RecordOf(std::string_view bytes) {
  TableFingerprint fingerprint;
  fingerprint.Add(bytes);
  return UnfinishedRecordText(fingerprint);
}

// Matching consumes the source, so each call wraps the table in a new one.
bool Matches(const std::string& table, const std::string& record) {
  StringSource source(table);
  return MatchesUnfinishedRecord(source, record);
}

TEST(UnfinishedReadoutTest, TheRecordSaysLengthAndChecksumInThreeLines) {
  // The check value of CRC-32.
  EXPECT_EQ(RecordOf("123456789"), "KANALKIT.CSV\r\nBytes:9\r\nCRC32:CBF43926\r\n");
  // With no bytes the CRC-32 is zero, and it is still written with all eight digits.
  EXPECT_EQ(RecordOf(""), "KANALKIT.CSV\r\nBytes:0\r\nCRC32:00000000\r\n");
}

TEST(UnfinishedReadoutTest, OnlyTheBytesTheRecordDescribesMatch) {
  std::string left = std::string(TableHeader) + "\r\n";
  for (int n = 1; n <= 100; ++n) left += ComposeChannelRow(n, nullptr) + "\r\n";
  const std::string record = RecordOf(left);
  std::string edited = left;
  // The third byte from the end is the last row's n column, just before the line end. The length
  // stays the same, so only the checksum can tell.
  edited[edited.size() - 3] = '*';
  std::string swapped = left;
  std::swap(swapped[46 + 6], swapped[2 * 46 + 6]);  // 001 and 002: same length, same bytes

  const struct {
    const char* what;
    std::string table;
    std::string record;
    bool matches;
  } cases[] = {
      {"the bytes the readout wrote", left, record, true},
      {"one mark added by the user", edited, record, false},
      {"two bytes swapped", swapped, record, false},
      {"one more line", left + ComposeChannelRow(101, nullptr) + "\r\n", record, false},
      {"cut by one byte", left.substr(0, left.size() - 1), record, false},
      {"the same rows without a record", left, "", false},
      {"a record with another line end", left, record.substr(0, record.size() - 2) + "\n", false},
      {"an empty table and its record", "", RecordOf(""), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Matches(c.table, c.record), c.matches);
  }
}

TEST(UnfinishedReadoutTest, ReadsNoMoreThanAReadoutWrites) {
  class Endless : public ByteSource {
   public:
    // Counts each byte handed out and never reports an end, so the test finishes only if the
    // reader stops by itself.
    int Next() override { return ++taken, 'x'; }
    long taken = 0;
  } source;
  EXPECT_FALSE(MatchesUnfinishedRecord(source, RecordOf("x")));
  // The header and 210 rows make 9706 bytes, and one more shows that the source is longer. The
  // limit is a full table's size, not the length of 1 that the record states.
  EXPECT_EQ(source.taken, 211 * 46 + 1);
}

TEST(UnfinishedReadoutTest, TheRecordOfAReadoutUnderWayReadsBackOrCountsAsNone) {
  using Kind = UnfinishedRecord::Kind;
  for (const PreviousTable previous :
       {PreviousTable::Table, PreviousTable::Leftover, PreviousTable::Fragment}) {
    for (const char* identity : {"", "2049-77-9706-1798204457.28"}) {
      const UnfinishedRecord record = ParseUnfinishedRecord(UnderWayRecordText(identity, previous));
      EXPECT_EQ(record.kind, Kind::UnderWay);
      EXPECT_EQ(record.previous, identity);
      EXPECT_EQ(record.previousKind, previous);
    }
  }
  EXPECT_EQ(UnderWayRecordText("7-8", PreviousTable::Leftover),
            "KANALKIT.CSV\r\nLesen:laeuft\r\nVorher:7-8\r\nArt:Rest\r\n");
  // The damaged records are derived from this valid one, so the missing line end or the extra line
  // alone makes them count as None.
  const std::string good = UnderWayRecordText("7-8", PreviousTable::Table);
  const struct {
    const char* what;
    std::string record;
    Kind kind;
  } cases[] = {
      {"an interrupted readout's", RecordOf("x"), Kind::Interrupted},
      {"empty", "", Kind::None},
      {"cut short", good.substr(0, good.size() - 2), Kind::None},
      {"a line more", good + "x\r\n", Kind::None},
      {"an unknown kind", "KANALKIT.CSV\r\nLesen:laeuft\r\nVorher:-\r\nArt:Mein\r\n", Kind::None},
      {"another table's", "ANDERE.CSV\r\nLesen:laeuft\r\nVorher:-\r\nArt:Tabelle\r\n", Kind::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ParseUnfinishedRecord(c.record).kind, c.kind);
  }
}

}  // namespace
}  // namespace kanalkit

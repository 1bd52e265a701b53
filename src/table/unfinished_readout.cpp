/*
 * Fingerprints a table by length and CRC-32 and writes and reads the small text record kept beside
 * it. The record has two forms, both starting with the table's name: one holds the fingerprint of
 * what an interrupted readout left, the other says that a readout is under way and what the
 * previous table was. ParseUnfinishedRecord tells them apart by the second line. For the first
 * form the table itself must still be compared through MatchesUnfinishedRecord.
 */
#include "table/unfinished_readout.h"

#include <array>
#include <cstdio>

#include "codec/record_layout.h"
#include "table/table_format.h"

namespace kanalkit {

namespace {

// The header and 210 rows with CR LF: a file longer than this is no readout's.
constexpr std::uint64_t LongestReadout = (ChannelCount + 1) * (RowLength + 2);

}  // namespace

// The CRC-32 of zip and PNG, bit by bit: a readout's table is a few kilobytes.
void TableFingerprint::Add(std::string_view bytes) {
  for (const char c : bytes) {
    crc_ ^= static_cast<unsigned char>(c);
    // 0 minus the lowest bit is all ones when that bit is set and 0 otherwise, so the polynomial
    // is applied only for a set bit. The state carries over between calls, so adding a table byte
    // by byte gives the same result as adding it at once.
    for (int bit = 0; bit < 8; ++bit) crc_ = (crc_ >> 1) ^ (0xEDB88320u & (0u - (crc_ & 1u)));
  }
  length_ += bytes.size();
}

std::string UnfinishedRecordText(const TableFingerprint& table) {
  // Eight hexadecimal digits and the closing NUL.
  char checksum[9];
  std::snprintf(checksum, sizeof checksum, "%08X", static_cast<unsigned>(table.Checksum()));
  return std::string(TableFileName) + "\r\nBytes:" + std::to_string(table.Length()) +
         "\r\nCRC32:" + checksum + "\r\n";
}

bool MatchesUnfinishedRecord(ByteSource& table, std::string_view record) {
  TableFingerprint fingerprint;
  for (int byte = table.Next(); byte >= 0; byte = table.Next()) {
    // Tested before the byte is added: a table of exactly 211 * 46 = 9706 bytes is still compared,
    // and one byte more ends the reading.
    if (fingerprint.Length() == LongestReadout) return false;
    const char c = static_cast<char>(byte);
    fingerprint.Add(std::string_view(&c, 1));
  }
  // Comparing the composed text checks name, length, checksum and form together; a record with
  // anything added or spelled differently does not match.
  return UnfinishedRecordText(fingerprint) == record;
}

namespace {

constexpr std::string_view UnderWayLine = "Lesen:laeuft";
constexpr std::string_view PreviousLine = "Vorher:";
constexpr std::string_view KindLine = "Art:";

struct KindName {
  PreviousTable kind;
  std::string_view name;
};
constexpr std::array KindNames{
    KindName{PreviousTable::Table, "Tabelle"},
    KindName{PreviousTable::Leftover, "Rest"},
    KindName{PreviousTable::Fragment, "Bruchstueck"},
};

// The next CR LF line of the text, taken off it; false when there is none.
bool TakeLine(std::string_view& text, std::string_view& line) {
  // A last line without its CR LF does not count, so a record cut off in the middle of a line is
  // not taken for a whole one.
  const std::size_t end = text.find("\r\n");
  if (end == std::string_view::npos) return false;
  line = text.substr(0, end);
  text.remove_prefix(end + 2);
  return true;
}

bool TakeField(std::string_view& text, std::string_view key, std::string_view& value) {
  std::string_view line;
  // The line is taken off the text even when its key is wrong, so a caller cannot try another key
  // on it and has to give up.
  if (!TakeLine(text, line) || line.substr(0, key.size()) != key) return false;
  value = line.substr(key.size());
  return true;
}

}  // namespace

std::string UnderWayRecordText(std::string_view previous, PreviousTable kind) {
  std::string_view kindName;
  for (const KindName& entry : KindNames) {
    if (entry.kind == kind) kindName = entry.name;
  }
  // No previous table is written as "Vorher:-", because the parser refuses an empty value.
  return std::string(TableFileName) + "\r\n" + std::string(UnderWayLine) + "\r\n" +
         std::string(PreviousLine) + (previous.empty() ? "-" : std::string(previous)) + "\r\n" +
         std::string(KindLine) + std::string(kindName) + "\r\n";
}

UnfinishedRecord ParseUnfinishedRecord(std::string_view record) {
  UnfinishedRecord parsed;
  std::string_view rest = record;
  std::string_view line;
  std::string_view value;
  // Each early return hands back parsed as it was constructed, so a caller sees no half-filled
  // result.
  if (!TakeLine(rest, line) || line != TableFileName || !TakeLine(rest, line)) return parsed;
  if (line.substr(0, 6) == "Bytes:") {
    // The checksum is compared with the table's bytes as a whole text (MatchesUnfinishedRecord).
    parsed.kind = UnfinishedRecord::Kind::Interrupted;
    return parsed;
  }
  if (line != UnderWayLine || !TakeField(rest, PreviousLine, value) || value.empty()) return parsed;
  // Copied now because value is used again for the kind in the next step.
  const std::string previous = value == "-" ? std::string() : std::string(value);
  // The kind line must be the last one; anything after it makes the record unusable.
  if (!TakeField(rest, KindLine, value) || !rest.empty()) return parsed;
  for (const KindName& entry : KindNames) {
    // The fields are set only on a known kind name, so an unknown one leaves parsed untouched,
    // even though the previous name was read.
    if (entry.name == value) {
      parsed.kind = UnfinishedRecord::Kind::UnderWay;
      parsed.previous = previous;
      parsed.previousKind = entry.kind;
    }
  }
  return parsed;
}

}  // namespace kanalkit

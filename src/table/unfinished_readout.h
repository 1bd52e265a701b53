// Tells the table an interrupted readout left from every other file under the table's name.
// When a readout is interrupted, the length and a checksum of what it wrote are recorded in a
// small file beside the table; only a table that matches that record byte for byte is the
// readout's own. A user's table, even one in the readout's layout, never matches.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace kanalkit {

// The length and CRC-32 of a table's bytes, added up as the lines are written.
class TableFingerprint {
 public:
  void Add(std::string_view bytes);
  std::uint64_t Length() const { return length_; }
  std::uint32_t Checksum() const { return ~crc_; }

 private:
  std::uint64_t length_ = 0;
  std::uint32_t crc_ = 0xFFFFFFFF;
};

// The text of the record beside an interrupted readout's table, lines ending in CR LF.
std::string UnfinishedRecordText(const TableFingerprint& table);

// True when the table's bytes are exactly those the record describes. Reads no more of the
// table than a readout ever writes.
bool MatchesUnfinishedRecord(ByteSource& table, std::string_view record);

}  // namespace kanalkit

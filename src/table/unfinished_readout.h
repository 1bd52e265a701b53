// Tells the table an interrupted readout left from every other file under the table's name.
// Before a readout moves or writes anything, a small record beside the table says that a
// readout is under way and what stood under the table's name before it; so a readout ended by
// anything (a kill, a power cut) is known at the next start. When a readout is interrupted
// while the program still runs, the record becomes the length and a checksum of what it wrote;
// only a table that matches that byte for byte is the readout's own. A user's table, even one in
// the readout's layout, never matches.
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

// What a readout found under the table's name before it started.
enum class PreviousTable {
  Table,     // the user's table or a complete readout's: it becomes the backup
  Leftover,  // exactly what an interrupted readout left: it is removed
  Fragment,  // what a readout left that ended without its record (killed, power cut): kept
};

// The record of a readout under way: `previous` is NameIdentity of what stood under the
// table's name when it started (empty when nothing did) and what that was.
std::string UnderWayRecordText(std::string_view previous, PreviousTable kind);

// The record read back; Kind::None also for a damaged one, so the table counts as the user's.
struct UnfinishedRecord {
  enum class Kind { None, UnderWay, Interrupted } kind = Kind::None;
  std::string previous;                               // UnderWay: the identity
  PreviousTable previousKind = PreviousTable::Table;  // UnderWay: what it was
};
UnfinishedRecord ParseUnfinishedRecord(std::string_view record);

}  // namespace kanalkit

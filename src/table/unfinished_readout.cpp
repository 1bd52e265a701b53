#include "table/unfinished_readout.h"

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
    for (int bit = 0; bit < 8; ++bit) crc_ = (crc_ >> 1) ^ (0xEDB88320u & (0u - (crc_ & 1u)));
  }
  length_ += bytes.size();
}

std::string UnfinishedRecordText(const TableFingerprint& table) {
  char checksum[9];
  std::snprintf(checksum, sizeof checksum, "%08X", static_cast<unsigned>(table.Checksum()));
  return std::string(TableFileName) + "\r\nBytes:" + std::to_string(table.Length()) +
         "\r\nCRC32:" + checksum + "\r\n";
}

bool MatchesUnfinishedRecord(ByteSource& table, std::string_view record) {
  TableFingerprint fingerprint;
  for (int byte = table.Next(); byte >= 0; byte = table.Next()) {
    if (fingerprint.Length() == LongestReadout) return false;
    const char c = static_cast<char>(byte);
    fingerprint.Add(std::string_view(&c, 1));
  }
  return UnfinishedRecordText(fingerprint) == record;
}

}  // namespace kanalkit

// The readout's record file KANALKIT.MEM: the channel-used map and the 28-byte records of the
// channels in use exactly as a complete readout read them, tied to the table that readout wrote
// by the table's length and CRC-32. It is a backup of the whole channel memory: `kanalkit
// --restore` writes it back, and the table tool takes from it what a table has no column for.
// Only the format lives here (bytes in, bytes out); no file is opened.
//
// Layout, 5939 bytes, numbers most significant byte first:
//   0   12  "KANALKIT MEM"
//   12   3  CR LF 0x1A (a copy in text mode or through a mail gateway shows as damaged)
//   15   1  format version, 1
//   16   8  length of the table the readout wrote, in bytes
//   24   4  CRC-32 of those bytes
//   28  27  the channel-used map, map byte 0 (channels 1 to 8) first
//   55 5880 210 records of 28 bytes, channel 1 first; a channel the map marks empty was not
//           read and its 28 bytes are 0
//   5935 4  CRC-32 of bytes 0 to 5934
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.h"
#include "codec/record_layout.h"
#include "codec/used_map.h"
#include "platform/files.h"
#include "table/unfinished_readout.h"

namespace kanalkit {

inline constexpr const char* RecordFileName = "KANALKIT.MEM";
inline constexpr std::size_t RecordFileLength =
    16 + 8 + 4 + UsedMapLength + RecordLength * ChannelCount + 4;
static_assert(RecordFileLength == 5939);

// The record file that goes with a table: KANALKIT.CSV has KANALKIT.MEM; any other name ending
// in .CSV the same name with .MEM; every other name (a backup such as KANALKIT.BAK) gets .MEM
// added. The backups move a table's record file along with it under this name.
std::string RecordFileNameOf(std::string_view tableName);

struct ChannelMemoryImage {
  UsedMap map;
  std::array<ChannelRecord, ChannelCount> records{};
  // The table the readout wrote beside it.
  std::uint64_t tableLength = 0;
  std::uint32_t tableChecksum = 0;

  // Channel n (1 to 210) marked in use, and so its record read.
  bool InUse(int n) const { return map.InUse(n); }
  const ChannelRecord& Record(int n) const { return records[static_cast<std::size_t>(n - 1)]; }
  int ChannelsInUse() const;
};

std::string EncodeRecordFile(const ChannelMemoryImage& image);

// The image, or the reason (German, UTF-8): not a record file, damaged, or of a newer format.
// Reads at most one byte beyond the file's length.
Result<ChannelMemoryImage> DecodeRecordFile(ByteSource& file);

// True when the table's bytes are exactly those the readout wrote beside the image: an edited
// table, or one from another readout, is not the image's. Reads at most one byte beyond it.
bool RecordFileBelongsTo(const ChannelMemoryImage& image, ByteSource& table);

}  // namespace kanalkit

// A readout of a radio holding given records, as kanalkit writes it: the table and the record
// file, tied to each other; and three real records to fill it with.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "codec/channel.h"
#include "table/record_file.h"
#include "table/table_format.h"

namespace kanalkit {

// Real records: US channel 1 (+, tone squelch 103.5 Hz, 5 kHz FM step, offset 0) and 88
// (442.300 MHz +5 MHz, Tone 82.5 Hz, 25 kHz step), EU channel 20 (7.1 MHz −1.6 MHz, the cross
// mode 0x16).
constexpr ChannelRecord UsOne{0xA5, 0xA4, 0x00, 0x88, 0x05, 0x00, 0x0D, 0x08, 0x00, 0x00,
                              0x00, 0x00, 0x00, 0xE0, 0xBD, 0x34, 0x00, 0x00, 0x00, 0x00,
                              0x43, 0x61, 0x6E, 0x74, 0x6F, 0x6E, 0x32, 0x6D};
constexpr ChannelRecord UsRepeater{0x05, 0xA5, 0x00, 0x4E, 0x04, 0x00, 0x06, 0x06, 0x00, 0x00,
                                   0x00, 0x00, 0x02, 0xA2, 0xE5, 0x70, 0x00, 0x07, 0xA1, 0x20,
                                   0x4B, 0x34, 0x54, 0x41, 0x50, 0x20, 0x53, 0x61};
constexpr ChannelRecord EuCross{0x45, 0x60, 0x00, 0x4B, 0x16, 0x00, 0x08, 0x08, 0x00, 0x00,
                                0x00, 0x00, 0x00, 0x0A, 0xD5, 0x70, 0x00, 0x02, 0x71, 0x00,
                                0x43, 0x48, 0x2D, 0x30, 0x31, 0x38, 0x20, 0x20};

struct Readout {
  ChannelMemoryImage memory;
  std::string table;
};

// What a readout of a radio holding these records writes: the table and the record file.
inline Readout ReadoutOf(const std::map<int, ChannelRecord>& records) {
  Readout r;
  r.table = std::string(TableHeader) + "\r\n";
  for (int n = 1; n <= ChannelCount; ++n) {
    const auto it = records.find(n);
    if (it == records.end()) {
      r.table += ComposeChannelRow(n, nullptr) + "\r\n";
      continue;
    }
    r.memory.map.Mark(n);
    r.memory.records[static_cast<std::size_t>(n - 1)] = it->second;
    const Channel channel = DecodeChannelRecord(it->second);
    r.table += ComposeChannelRow(n, &channel) + "\r\n";
  }
  TableFingerprint fingerprint;
  fingerprint.Add(r.table);
  r.memory.tableLength = fingerprint.Length();
  r.memory.tableChecksum = fingerprint.Checksum();
  return r;
}

// The table with channel n's row replaced (a row without its line end).
inline std::string WithRow(std::string table, int n, const std::string& row) {
  char start[16];
  std::snprintf(start, sizeof start, "\r\n%c; ;%03d;", n <= LastChannelOfKindM ? 'M' : 'P', n);
  const std::size_t at = table.find(start) + 2;
  return table.replace(at, table.find("\r\n", at) - at, row);
}

}  // namespace kanalkit

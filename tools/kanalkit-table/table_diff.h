// `kanalkit-table diff A B`: what a send of table B will change against the last readout A,
// channel by channel: frequency, mode, shift, split, name and marks, channels added and
// cleared. With A's record file it also names the settings no row carries that a changed
// frequency resets (tones, steps, offset, filter bits). Nothing is sent anywhere.
#pragma once

#include <string>

#include "platform/files.h"
#include "report.h"
#include "table/record_file.h"

namespace kanalkit {

struct DiffSummary {
  int changed = 0;    // channels a send of B changes
  int untouched = 0;  // channels in use in A without a row in B: a send leaves them
  int refused = 0;    // lines of B a send refuses
};

// The report goes to sink, UTF-8, lines ending in LF. memory: A's record file, or nullptr.
DiffSummary DiffTables(ByteSource& a, const std::string& aName, ByteSource& b,
                       const std::string& bName, const ChannelMemoryImage* memory,
                       ReportSink& sink);

}  // namespace kanalkit

// `kanalkit-table diff` with a CHIRP image or a record file as B: what `kanalkit --restore B`
// would change against the channel memory A holds, channel by channel, every field of the record
// (tones, DCS codes, offsets, steps, filter bits) included. A may be an image, a record file, or
// a table with its readout's record file. Also reads either kind of memory file for diff, and
// turns one into the table a readout of it writes, for a diff against a table B.
#pragma once

#include <optional>
#include <string>

#include "base/expected.h"
#include "codec/channel_area.h"
#include "report.h"
#include "table/record_file.h"

namespace kanalkit {

// One side of a diff that holds channel memory.
struct MemorySide {
  ChannelArea area;
  // A CHIRP image holds the whole channel memory; a record file only the used map and the
  // records of the channels in use (no filled map, nothing of empty channels).
  bool whole = false;
};

// What the name and the first bytes say a file is: a CHIRP image (named *.img), a record file
// (it starts as one), else a table.
enum class DiffFileKind { Table, RecordFile, Image };
DiffFileKind KindOfDiffFile(const std::string& path);

// Reads an image or a record file; a failure's reason is the whole message (UTF-8).
Result<MemorySide> ReadMemorySide(const std::string& path, DiffFileKind kind);
MemorySide MemorySideOf(const ChannelMemoryImage& records);
// The map and the records of the channels in use, as a readout's record file holds them.
ChannelMemoryImage RecordImageOf(const MemorySide& memory);
// The table a complete readout of this memory writes.
std::string ReadoutTableOf(const MemorySide& memory);

struct MemoryDiffSummary {
  int changed = 0;         // channels whose use or record the restore changes
  int emptyRewritten = 0;  // channels empty before and after whose stored bytes it changes
};

// The report goes to sink, UTF-8, lines ending in LF.
MemoryDiffSummary DiffMemories(const MemorySide& a, const std::string& aName, const MemorySide& b,
                               const std::string& bName, ReportSink& sink);

}  // namespace kanalkit

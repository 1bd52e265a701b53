// `from-chirp` and `to-chirp`: a CHIRP CSV channel list made into rows of the table, and a
// table made into a CHIRP CSV list, each with a report of what could not be carried.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "report.h"
#include "table/record_file.h"

namespace kanalkit {

struct Conversion {
  std::string output;  // the whole file to write (empty when fatal)
  std::string report;  // one line per note, LF-terminated, UTF-8 (see FromChirp)
  bool fatal = false;  // the input is no list at all; report says why, nothing is written
  int rowsRead = 0;    // data lines after the header
  int written = 0;     // channels in the output
  int leftOut = 0;     // lines reported and not converted
  int empty = 0;       // lines that hold no channel
  int warnings = 0;
};

struct FromChirpOptions {
  // Number the channels first, first + 1, ... in file order instead of by Location.
  std::optional<int> first;
  // The readout's record file of the radio the table is for, or nullptr. A channel the radio
  // holds at the line's frequency keeps there what CHIRP shows otherwise: a shift whose offset
  // it holds becomes -R or +R (which the send keeps), and a label CHIRP shows as no name (its
  // display switched off) stays in the row.
  const ChannelMemoryImage* memory = nullptr;
};

// The report goes to sink as it is made, or into Conversion::report when sink is nullptr; a
// fatal reason always goes into Conversion::report.
Conversion FromChirp(ByteSource& source, const std::string& fileName,
                     const FromChirpOptions& options, ReportSink* sink = nullptr);

// Reads the table as the upload reads it; each row the upload writes goes out as a CHIRP line
// that describes the row. With the readout's memory, the tone, DCS, step and offset columns are
// what a send of the row leaves in that radio; without it, they are neutral, said once.
Conversion ToChirp(ByteSource& source, const std::string& fileName, ReportSink* sink = nullptr,
                   const ChannelMemoryImage* memory = nullptr);

// A CHIRP name (UTF-8) as the table's name field (at most 8 characters the radio shows, all of
// them ASCII): German umlauts and ß spelled out in their case, anything else the radio cannot
// show or a row cannot carry as a blank. Notes say what changed.
struct TableName {
  std::string name;
  std::vector<std::string> notes;
};
TableName TableNameOf(std::string_view utf8);

}  // namespace kanalkit

// `kanalkit-table check`: a table read exactly as the upload reads it, and for every line what
// the upload will do and what the radio will then hold. Nothing is sent anywhere.
#pragma once

#include <string>

#include "platform/files.h"
#include "report.h"
#include "send_preview.h"
#include "table/deciding_rows.h"

namespace kanalkit {

struct CheckSummary {
  int written = 0;
  int cleared = 0;
  int skipped = 0;
  int refused = 0;
  int overridden = 0;  // rows not sent: a later row decides their channel
  int warnings = 0;
  int untouched = 0;  // channels in use in the readout given with --radio that have no row
  SendCounts send;    // with the readout: what a send writes, leaves and clears, as its box says
};

// The report goes to sink: one line per table line plus warnings and notes, UTF-8, each line
// ending in LF. survey: SurveyTable of the same table, as the upload makes it first. radio: the
// readout the radio's channels came from, or nullptr; radioMemory: its record file, or nullptr
// (then what the radio holds beyond the readout's columns is not known).
CheckSummary CheckTable(ByteSource& source, const TableSurvey& survey, const std::string& fileName,
                        ReportSink& sink, ByteSource* radio = nullptr,
                        const std::string& radioName = "",
                        const ChannelMemoryImage* radioMemory = nullptr);
// The same for a table held as text, the report into report.
CheckSummary CheckTable(const std::string& table, const std::string& fileName, std::string& report,
                        ByteSource* radio = nullptr, const std::string& radioName = "",
                        const ChannelMemoryImage* radioMemory = nullptr);

}  // namespace kanalkit

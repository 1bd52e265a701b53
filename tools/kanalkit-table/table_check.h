// `kanalkit-table check`: a table read exactly as the upload reads it, and for every line what
// the upload will do and what the radio will then hold. Nothing is sent anywhere.
#pragma once

#include <cstddef>
#include <string>

#include "platform/files.h"
#include "report.h"
#include "table/bounded_line_reader.h"
#include "table/row_plan.h"

namespace kanalkit {

// The table's lines after the first, each with the plan the upload makes for it.
class TablePlanner {
 public:
  // Lines are read as the upload reads them: a line longer than TableLineLimit is refused as
  // "Zeile zu lang" without being held, and each line is decoded as the upload decodes it.
  explicit TablePlanner(ByteSource& source) : reader_(source, TableLineLimit) {}
  // The first line, which the upload shows but never interprets; false for an empty file.
  bool ReadFirstLine(std::string& line);
  // The next line and its plan; false at the end of the file.
  bool Next(std::string& line, RowPlan& plan);
  long LineNumber() const { return lineNumber_; }
  // The first line was longer than TableLineLimit.
  bool FirstLineCut() const { return firstCut_; }

 private:
  BoundedLineReader reader_;
  bool firstCut_ = false;
  char separator_ = '\0';
  long lineNumber_ = 0;
};

struct CheckSummary {
  int written = 0;
  int cleared = 0;
  int skipped = 0;
  int refused = 0;
  int warnings = 0;
  int untouched = 0;  // channels in use in the readout given with --radio that have no row
};

// The report goes to sink: one line per table line plus warnings and notes, UTF-8, each line
// ending in LF. radio: the readout the radio's channels came from, or nullptr.
CheckSummary CheckTable(ByteSource& source, const std::string& fileName, ReportSink& sink,
                        ByteSource* radio = nullptr, const std::string& radioName = "");
CheckSummary CheckTable(ByteSource& source, const std::string& fileName, std::string& report,
                        ByteSource* radio = nullptr, const std::string& radioName = "");

}  // namespace kanalkit

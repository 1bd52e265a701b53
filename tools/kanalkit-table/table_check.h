// `kanalkit-table check`: a table read exactly as the upload reads it, and for every line what
// the upload will do and what the radio will then hold. Nothing is sent anywhere.
#pragma once

#include <cstddef>
#include <string>

#include "platform/files.h"
#include "table/row_plan.h"
#include "table/table_reader.h"

namespace kanalkit {

// The upload refuses a longer line as "Zeile zu lang" rather than holding it.
inline constexpr std::size_t LongestTableLine = 4096;

// The table's lines after the first, each with the plan the upload makes for it.
class TablePlanner {
 public:
  explicit TablePlanner(ByteSource& source) : reader_(source) {}
  // The first line, which the upload shows but never interprets; false for an empty file.
  bool ReadFirstLine(std::string& line);
  // The next line and its plan; false at the end of the file.
  bool Next(std::string& line, RowPlan& plan);
  long LineNumber() const { return lineNumber_; }

 private:
  LineReader reader_;
  char separator_ = '\0';
  long lineNumber_ = 0;
};

struct CheckSummary {
  int written = 0;
  int cleared = 0;
  int skipped = 0;
  int refused = 0;
  int warnings = 0;
};

// The report, one line per table line plus warnings and notes, UTF-8, each line ending in LF.
CheckSummary CheckTable(ByteSource& source, const std::string& fileName, std::string& report);

}  // namespace kanalkit

// A table read as the upload reads it: lines of at most TableLineLimit bytes with the line ends
// and end-of-file rule of BoundedLineReader, the first line shown but never interpreted, every
// further line with the upload's plan for it (blank lines skipped), each line decoded as
// DecodeTableLine says. The upload, the table check, the conversion to CHIRP and the status
// line's line count all read through this.
#pragma once

#include <string>

#include "platform/files.h"
#include "text/bounded_line_reader.h"
#include "table/row_plan.h"

namespace kanalkit {

class TableReading {
 public:
  explicit TableReading(ByteSource& source) : reader_(source, TableLineLimit) {}
  // The first line; false when the file holds no line at all.
  bool ReadFirstLine(std::string& line);
  // The first line was longer than TableLineLimit.
  bool FirstLineCut() const { return firstCut_; }
  // The next line and its plan; false at the end of the file. A line longer than
  // TableLineLimit is refused as "Zeile zu lang" without being held.
  bool Next(std::string& line, RowPlan& plan);
  // The number of the line read last, 1 for the first.
  long LineNumber() const { return lineNumber_; }

 private:
  BoundedLineReader reader_;
  bool firstCut_ = false;
  char separator_ = '\0';
  long lineNumber_ = 0;
};

// How many lines a TableReading of these bytes gives, the first included.
long CountTableLines(ByteSource& source);

}  // namespace kanalkit

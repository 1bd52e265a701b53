// `kanalkit-table check`: a table read exactly as the upload reads it, and for every line what
// the upload will do and what the radio will then hold. Nothing is sent anywhere.
#pragma once

#include <cstddef>
#include <string>

#include "platform/files.h"
#include "table/row_plan.h"
#include "table/table_reading.h"

namespace kanalkit {

// Lines of a report, "FILE:LINE: text", with the warnings counted.
class ReportLines {
 public:
  ReportLines(std::string& report, const std::string& fileName, int& warnings)
      : report_(report), fileName_(fileName), warnings_(warnings) {}
  // Control characters from the table are shown escaped (\r, \x1a), never sent to a terminal.
  void Say(long line, const std::string& text) {
    report_ += fileName_ + ":" + std::to_string(line) + ": " + Escaped(text) + "\n";
  }
  static std::string Escaped(const std::string& text);
  void Warn(long line, const std::string& text) {
    Say(line, "warning: " + text);
    ++warnings_;
  }

 private:
  std::string& report_;
  const std::string& fileName_;
  int& warnings_;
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

#include "table/table_reading.h"

#include "table/text_rules.h"

namespace kanalkit {

bool TableReading::ReadFirstLine(std::string& line) {
  const LineStatus status = reader_.ReadLine(line);
  if (!status) return false;
  line = DecodeTableLine(line);
  firstCut_ = status.cut;
  lineNumber_ = 1;
  return true;
}

bool TableReading::Next(std::string& line, RowPlan& plan) {
  const LineStatus status = reader_.ReadLine(line);
  if (!status) return false;
  ++lineNumber_;
  // Decoded once: the window, the fields and the name all see the same text.
  line = DecodeTableLine(line);
  plan = PlanRow(line, separator_, status.cut);
  return true;
}

long CountTableLines(ByteSource& source) {
  // Only the line ends matter here: the reader holds no byte of a line.
  BoundedLineReader reader(source, 0);
  std::string line;
  long lines = 0;
  while (reader.ReadLine(line)) ++lines;
  return lines;
}

}  // namespace kanalkit

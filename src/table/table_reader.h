// Reading a channel table: the file's lines one at a time, and the splitting of a line into
// its nine field texts. Hands on text only; numbers and ranges are the encoder's business.
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"
#include "table/row_fields.h"

namespace kanalkit {

// A line ends at a line feed, and a carriage return right before it is dropped. A Ctrl+Z that
// is the last byte is the end of the file, not a line; a last line without a line feed is
// still a line. Holds one line at a time, whatever the file's size.
class LineReader {
 public:
  explicit LineReader(ByteSource& source) : source_(source) {}
  // False at the end of the file; line is then empty.
  bool ReadLine(std::string& line);

 private:
  int Take();
  int Peek();

  ByteSource& source_;
  int lookahead_ = NoLookahead;
  static constexpr int NoLookahead = -2;
};

// Splits one line at fieldSeparator, which the line may change to ";" or TAB and which the
// caller carries from line to line, starting at '\0' (no separator yet).
RowFields SplitTableLine(std::string_view line, char& fieldSeparator);

}  // namespace kanalkit

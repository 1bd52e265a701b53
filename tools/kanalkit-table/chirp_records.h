// CHIRP CSV as a sequence of records: a line, or several when a quoted field holds line ends
// (RFC 4180), split into fields. Blank lines and comment lines are skipped; a record too long
// to hold is reported, never held. Nothing here knows the columns.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"
#include "text/bounded_line_reader.h"

namespace kanalkit {

// No CHIRP line, nor a record of several lines, comes near this.
inline constexpr std::size_t LongestChirpLine = 65536;

struct ChirpRecord {
  enum class Kind {
    Fields,   // split into fields
    LineCut,  // a line longer than LongestChirpLine
    TooLong,  // a quote left open until the record grew longer than LongestChirpLine
    Unsplit,  // a quote left open to the end of the file, or text after a closing quote
  };
  Kind kind = Kind::Fields;
  long first = 0;                   // its first line, 1 for the file's first
  long last = 0;                    // its last line
  std::vector<std::string> fields;  // Fields
};

class ChirpRecordReader {
 public:
  explicit ChirpRecordReader(ByteSource& source) : reader_(source, LongestChirpLine) {}
  // The next record; false at the end of the file.
  bool Next(ChirpRecord& record);

 private:
  BoundedLineReader reader_;
  std::string line_;
  std::string text_;
  long number_ = 0;
};

}  // namespace kanalkit

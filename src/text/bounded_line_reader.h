// Reads a text file line by line while holding at most a fixed number of bytes of a line, so
// that one huge line costs no more memory than a short one. Says nothing about the contents.
#pragma once

#include <cstddef>
#include <string>

#include "text/byte_source.h"

namespace kanalkit {

// Longest line the table reader takes; a longer one is refused.
inline constexpr std::size_t TableLineLimit = 4096;
// The settings use a line's first bytes only; the rest of a longer line is skipped.
inline constexpr std::size_t SettingsLineLimit = 255;

// How ReadLine went: false at the end of the file; cut when the line was longer than the
// limit, of which only the first bytes were kept.
struct LineStatus {
  bool read = false;
  bool cut = false;
  explicit operator bool() const { return read; }
};

// A line ends at CR LF, at a line feed or at a carriage return alone (old Mac editors). A
// Ctrl+Z that is the last byte is the end of the file, not a line; a last line without a line
// end is still a line. Of a line longer than the limit (not counting its line end) the first
// limit bytes are kept and the others skipped as they are read.
class BoundedLineReader {
 public:
  BoundedLineReader(ByteSource& source, std::size_t limit) : source_(source), limit_(limit) {}
  // At the end of the file the status is false and line is empty.
  LineStatus ReadLine(std::string& line);

 private:
  int Take();
  int Peek();

  ByteSource& source_;
  std::size_t limit_;
  int lookahead_ = NoLookahead;
  static constexpr int NoLookahead = -2;
};

}  // namespace kanalkit

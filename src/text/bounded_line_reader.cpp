#include "text/bounded_line_reader.h"

namespace kanalkit {

namespace {

constexpr int LineFeed = 10;
constexpr int CarriageReturn = 13;
constexpr int EndOfFileMark = 26;  // Ctrl+Z, left by old editors as the last byte

}  // namespace

int BoundedLineReader::Take() {
  const int byte = Peek();
  if (byte >= 0) lookahead_ = NoLookahead;
  return byte;
}

// Once the source has reported its end, the end is remembered.
int BoundedLineReader::Peek() {
  if (lookahead_ == NoLookahead) lookahead_ = source_.Next();
  return lookahead_;
}

LineStatus BoundedLineReader::ReadLine(std::string& line) {
  line.clear();
  LineStatus status;
  if (Peek() < 0) return status;
  status.read = true;
  std::size_t length = 0;  // of the whole line, also the bytes not kept
  auto keep = [&](int byte) {
    if (length++ < limit_) {
      line.push_back(static_cast<char>(byte));
    } else {
      status.cut = true;
    }
  };
  for (;;) {
    const int byte = Take();
    if (byte < 0 || byte == LineFeed) return status;  // also a last line without a line end
    if (byte == CarriageReturn) {
      // Old Mac editors end lines with a CR alone; CR LF is one line end.
      if (Peek() == LineFeed) Take();
      return status;
    }
    if (byte == EndOfFileMark && Peek() < 0) {
      status.read = length > 0;
      return status;
    }
    keep(byte);
  }
}

}  // namespace kanalkit

/*
 * Joins physical lines into CSV records and splits them, one record for each call of Next. The
 * line count runs on across calls, so skipped and joined lines still count.
 */
#include "chirp_records.h"

#include "chirp_csv.h"
#include "table/text_rules.h"

namespace kanalkit {

namespace {

bool IsComment(std::string_view text) { return TrimSpace(text).substr(0, 1) == "#"; }

}  // namespace

bool ChirpRecordReader::Next(ChirpRecord& record) {
  for (LineStatus status = reader_.ReadLine(line_); status; status = reader_.ReadLine(line_)) {
    // Clears what an earlier record or a skipped comment left behind.
    record = ChirpRecord{};
    record.first = record.last = ++number_;
    if (status.cut) {
      record.kind = ChirpRecord::Kind::LineCut;
      return true;
    }
    std::string_view text = line_;
    if (number_ == 1 && text.substr(0, ByteOrderMark.size()) == ByteOrderMark)
      text.remove_prefix(ByteOrderMark.size());
    if (TrimSpace(text).empty() || IsComment(text)) continue;
    // Comments are gone by now, so an open quote in one cannot swallow the following lines.
    text_.assign(text);
    while (CsvRecordOpen(text_)) {
      const LineStatus more = reader_.ReadLine(line_);
      // At the end of the file the open text goes to SplitCsvLine, which refuses it as Unsplit.
      if (!more) break;
      record.last = ++number_;
      if (more.cut || text_.size() + 1 + line_.size() > LongestChirpLine) {
        record.kind = ChirpRecord::Kind::TooLong;
        return true;
      }
      text_ += '\n';
      text_ += line_;
    }
    auto fields = SplitCsvLine(text_);
    if (!fields) {
      record.kind = ChirpRecord::Kind::Unsplit;
      return true;
    }
    // Catches a comment whose first field is quoted, such as "# a, b".
    if (!fields->empty() && IsComment((*fields)[0])) continue;
    record.fields = std::move(*fields);
    return true;
  }
  return false;
}

}  // namespace kanalkit

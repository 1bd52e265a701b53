// Which row decides a channel that a table names more than once: the last row that writes or
// clears it. The upload writes the channel once, at that row, with what sending every row in
// order would leave; the table check and from-chirp name the rows that are not sent.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "codec/record_keeping.h"
#include "codec/record_layout.h"
#include "platform/files.h"

namespace kanalkit {

class DecidingRows {
 public:
  // The rows of one channel: the first and the last line, and how many there are.
  struct Rows {
    long first = 0;
    long last = 0;
    long count = 0;
  };

  // A row at line (lines come in ascending order) writes or clears the channel (1 to 210).
  void Note(int channel, long line);
  const Rows& Of(int channel) const;
  // The line that decides the channel; 0 when no row writes or clears it.
  long DecidingLine(int channel) const { return Of(channel).last; }
  // A later row decides the channel: the row at line is not sent.
  bool Overridden(int channel, long line) const { return DecidingLine(channel) > line; }

 private:
  std::array<Rows, ChannelCount + 1> rows_{};
};

// A first pass over a table, read as the upload reads it: how many lines it holds (the first
// included), which row decides each channel, and what each deciding row does (for the time a
// send takes).
struct TableSurvey {
  long lines = 0;
  DecidingRows deciding;
  std::array<ChannelRowEffect, ChannelCount + 1> decided{};  // at the channel's number
};
TableSurvey SurveyTable(ByteSource& source);

// "Kanal 5 steht auch in Zeile 40; gesendet wird Zeile 40", for a row of channel 5 that line 40
// overrides; done names what happens to the deciding row ("gesendet", "übernommen"; UTF-8).
std::string OverriddenNote(int channel, long decidingLine, std::string_view done);

}  // namespace kanalkit

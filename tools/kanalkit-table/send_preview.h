// What a send of a table does to a radio, channel by channel, by the codec's one rule
// (AfterSend): the rows of each channel folded in order onto what the radio holds, from the
// readout's record file or, without it, from the readout's table. Shared by check, diff and
// to-chirp, so that their counts are the send's. Nothing is sent anywhere.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "codec/record_keeping.h"
#include "platform/files.h"
#include "report.h"
#include "table/record_file.h"

namespace kanalkit {

// A table read as the upload reads it: for each channel, the rows that write or clear it, in
// order, and the line of the last one (which the upload sends).
struct TableRows {
  std::array<std::vector<ChannelRowEffect>, ChannelCount + 1> rows;
  std::array<long, ChannelCount + 1> decidingLine{};
  int refused = 0;
};

// refusals: where the lines a send refuses are said ("das Senden weist diese Zeile ab (...)"),
// or nullptr. A readout's empty row for channel 1, which the upload refuses, is a channel not in
// use here and no refusal.
TableRows ReadTableRows(ByteSource& source, ReportLines* refusals);

// What the radio holds, as far as it is known: every channel's map bits and record.
struct HeldRadio {
  std::array<HeldChannel, ChannelCount + 1> channels{};
  // From the record file: every bit of the channels in use. Else from a readout's table: the
  // columns only, and a send's writes of what no column says are not known.
  bool records = false;
};
HeldRadio HeldRadioOf(const ChannelMemoryImage& memory);
// From a readout's table: each channel whose last row writes it is in use and holds what that
// row encodes.
HeldRadio HeldRadioOf(const TableRows& readout);

// What the send does with a channel, counted as the send's box counts.
enum class ChannelFate {
  Untouched,  // no row names it
  Unchanged,  // rows name it, and nothing is written
  Written,    // its record or map bits are written
  Cleared,    // it was in use and is marked empty
};

struct ChannelPreview {
  ChannelFate fate = ChannelFate::Untouched;
  HeldChannel held;
  ChannelAfterSend after;
};
// held must be settled (every byte known, as HeldRadioOf gives it).
ChannelPreview PreviewChannel(const HeldChannel& held, const std::vector<ChannelRowEffect>& rows);

struct SendCounts {
  int written = 0;
  int unchanged = 0;
  int cleared = 0;
  int untouched = 0;  // in use without a row
  void Add(const ChannelPreview& p);
};

// "3 Kanäle geschrieben, 206 unverändert, 1 gelöscht", as the send's box says it.
std::string CountsText(const SendCounts& counts);

// One line for a channel a send changes, without the "Kanal N: " in front: "neu: …", "wird
// gelöscht (war …)", "Frequenz 145.5 MHz → 145.525 MHz", …; and, where the record is known, a
// second line (starting with two blanks) with what a record written whole resets, or what
// changes that no column shows. Empty for a channel that does not change.
std::vector<std::string> DescribeChange(const ChannelPreview& p, bool recordsKnown);

}  // namespace kanalkit

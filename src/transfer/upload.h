// "Zum FT857D senden": the rows of a table are written into the radio's channels one after the
// other, each guarded by the channel-used map. Rows the radio must not get are refused and
// shown; the caller sums them up at the end.
#pragma once

#include <cstdint>

#include "codec/record_layout.h"
#include "link/cat_link.h"
#include "platform/files.h"
#include "transfer/transfer_view.h"

namespace kanalkit {

// table is positioned at its first line; lines is how many lines it holds, for the status.
TransferOutcome SendAllChannels(CatLink& link, ByteSource& table, long lines, TransferView& view);

// One row: clear the channel's map bit, write the record pairs, set the bit again. Channel 1
// is never marked empty, not even for a moment.
LinkStatus WriteChannelRecord(CatLink& link, int n, const ChannelRecord& image, bool incomplete);

// Where the map pair of channel n is written: the command's address, and which of its two
// data bytes holds the channel's bit. Both bytes of every map write are map bytes.
struct MapWrite {
  int address;
  int bitByte;  // 0: the first data byte, 1: the second
};
MapWrite MapWriteOf(int n);

// A write command stores two bytes, at its address and the one after: both must be bytes the
// upload may change (the channel-used map and the record bytes of channels 1 to 210).
bool IsChannelMemoryWrite(int address);

}  // namespace kanalkit

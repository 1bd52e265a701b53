// "Zum FT857D senden": the rows of a table are written into the radio's channels one after the
// other, each guarded by the channel-used map. Rows the radio must not get are refused and
// shown; the caller sums them up at the end.
#pragma once

#include "link/cat_link.h"
#include "platform/files.h"
#include "table/deciding_rows.h"
#include "transfer/transfer_view.h"

namespace kanalkit {

// What a send does with a channel the radio holds.
enum class SendRule {
  // A channel in use whose frequency the row keeps keeps every bit the row does not carry
  // (record_keeping.h); only the byte pairs that change are written, an empty channel is not
  // cleared again. Reads the map and what each decision needs first.
  KeepUncarried,
  // Every row is written whole, every clear row clears: tones, steps, offsets and every other
  // bit without a column are reset, as the first version of the program did.
  WriteEveryRow,
};

// table is positioned at its first line; survey is the first pass over the same table: how many
// lines it holds, for the status, and the row that decides each channel. A row that a later
// row of its channel overrides is not sent; the deciding row writes what all of them in order
// would leave, except that a channel ending empty keeps its record bytes as they were.
TransferOutcome SendAllChannels(CatLink& link, ByteSource& table, const TableSurvey& survey,
                                TransferView& view, SendRule rule = SendRule::KeepUncarried);

}  // namespace kanalkit

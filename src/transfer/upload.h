// "Zum FT857D senden": the rows of a table are written into the radio's channels one after the
// other, each guarded by the channel-used map. Rows the radio must not get are refused and
// shown; the caller sums them up at the end.
#pragma once

#include "link/cat_link.h"
#include "platform/files.h"
#include "table/deciding_rows.h"
#include "transfer/transfer_view.h"

namespace kanalkit {

// table is positioned at its first line; survey is the first pass over the same table: how many
// lines it holds, for the status, and the row that decides each channel. A row that a later
// row of its channel overrides is not sent.
TransferOutcome SendAllChannels(CatLink& link, ByteSource& table, const TableSurvey& survey,
                                TransferView& view);

}  // namespace kanalkit

// "Zum FT857D senden": the rows of a table are written into the radio's channels one after the
// other, each guarded by the channel-used map. Rows the radio must not get are refused and
// shown; the caller sums them up at the end.
#pragma once

#include "link/cat_link.h"
#include "platform/files.h"
#include "transfer/transfer_view.h"

namespace kanalkit {

// table is positioned at its first line; lines is how many lines it holds, for the status.
TransferOutcome SendAllChannels(CatLink& link, ByteSource& table, long lines, TransferView& view);

}  // namespace kanalkit

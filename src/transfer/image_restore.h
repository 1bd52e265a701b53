// `kanalkit --restore FILE.img`, then "Zum FT857D senden": the channel memory of a CHIRP image
// (the used map, the filled map and the 210 records, EEPROM 0x050F to 0x1C3C) sent to the
// radio. The radio's maps and the records its slots hold are read first, and only the pairs
// that differ are written; channel 1 is never marked empty, a channel never marked in use while
// half written, and nothing outside the channel memory is written, whatever the file holds.
#pragma once

#include "link/cat_link.h"
#include "table/chirp_image.h"
#include "transfer/transfer_view.h"

namespace kanalkit {

// The outcome counts as a send's: channels written (ending in use), unchanged, cleared; and
// in channelsDone the channels whose bytes changed, the empty ones among them.
TransferOutcome RestoreImage(CatLink& link, const ChirpImage& image, TransferView& view);

}  // namespace kanalkit

// `kanalkit --image`, then "Vom FT857D lesen": the whole range the radio's clone holds, read
// over CAT into a CHIRP image (the jumper word at 0x0004, then 0x0068 on). The files are the
// caller's: the image, and the table and record file made from the same bytes.
#pragma once

#include "link/cat_link.h"
#include "table/chirp_image.h"
#include "transfer/transfer_view.h"

namespace kanalkit {

struct ImageBackup {
  ModelDecision decision;
  ChirpImage image;  // complete only when the outcome is Done
};

// The outcome counts the channels in use (channelsRead) and all 210 (channelsDone) once the
// image is complete; nothing is written to the window but the status line.
TransferOutcome ReadWholeImage(CatLink& link, TransferView& view, ModelChoice choice,
                               ImageBackup& backup);

}  // namespace kanalkit

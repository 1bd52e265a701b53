// `kanalkit --restore`: the readout's record file written back into the radio. Every channel
// in use in the file gets all 28 record bytes as read (the tone codes too) and its map bit;
// every channel empty in the file and in use on the radio is marked empty. Nothing outside the
// channel memory is written, and a channel is never marked in use while half written.
#pragma once

#include "link/cat_link.h"
#include "table/record_file.h"
#include "transfer/transfer_view.h"

namespace kanalkit {

TransferOutcome RestoreAllChannels(CatLink& link, const ChannelMemoryImage& image,
                                   TransferView& view);

}  // namespace kanalkit

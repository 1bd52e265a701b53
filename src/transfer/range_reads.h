// Reads of EEPROM byte ranges for the whole-radio backup and the image restore, with the
// readout's checks: each byte seen alike in two answers (ChannelMemory::ReadRange), and in the
// normal mode the reads confirmed about every half minute, after a read sent again, and at the
// end (ChannelMemory::ConfirmReads); reads that fail their checks, or come before a failed
// confirmation, are made once more from a clean line, then the transfer ends (798). Progress, time
// left, Escape and a termination signal between the pieces, as in a readout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/cat_link.h"
#include "link/channel_memory.h"
#include "transfer/progress.h"
#include "transfer/transfer_view.h"

namespace kanalkit {

struct ByteRange {
  int first;  // EEPROM address of the first byte
  int count;
};

// The exchanges the transfer still has to make after the reads, foreseen when the first read
// bytes of out are in (asked again after each piece).
using LaterExchanges = std::function<double(std::size_t read)>;

// Done with every byte in out (the ranges one after the other), or how it ended: NoAnswer,
// Garbled, StoppedByUser (Escape), Interrupted, ProgramError. where(done) names the status line's
// place after done bytes.
TransferEnd ReadRanges(CatLink& link, ChannelMemory& memory, TransferView& view, Progress& progress,
                       const std::vector<ByteRange>& ranges, std::vector<std::uint8_t>& out,
                       const std::function<std::string(int done)>& where,
                       const LaterExchanges& later = {});

}  // namespace kanalkit

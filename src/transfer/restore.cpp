/*
 * Reads the radio's whole used map, then walks the channels in ascending order and restores,
 * clears or skips each by comparing file and map. The map is a snapshot not updated by the writes,
 * which suffices because each channel is visited once. A failed read or write ends the run at
 * once, and nothing here undoes the channels already written.
 */
#include "transfer/restore.h"

#include "codec/channel.h"
#include "link/channel_memory.h"
#include "table/table_format.h"
#include "transfer/progress.h"

namespace kanalkit {

TransferOutcome RestoreAllChannels(CatLink& link, const ChannelMemoryImage& image,
                                   TransferView& view) {
  TransferOutcome outcome;
  ChannelMemory memory(link);
  Progress progress(link, view);
  auto fail = [&](TransferEnd end, int n) {
    outcome.end = end;
    outcome.portLabel = link.PortLabel();
    outcome.channel = n;
    return outcome;
  };

  // The radio's map first: a channel empty in the file and on the radio costs no exchange.
  ChannelUsedMap radioMap{};
  for (int q = 0; q < UsedMapLength; ++q) {
    const MemoryStatus status = memory.ReadUsedMapByte(q, radioMap[static_cast<std::size_t>(q)]);
    if (status != MemoryStatus::Ok) return fail(EndOf(status), 0);
  }
  auto inUseOnRadio = [&](int n) {
    const UsedLocation at = ChannelUsedLocation(n);
    // The shift binds tighter than the mask: byte 0x05 at bit 2 gives 5 >> 2 = 1, in use.
    return (radioMap[static_cast<std::size_t>(at.q)] >> at.bit & 1) != 0;
  };
  // Called with n + 1, so the sum starts at channel 2 or later and never counts a clear of channel
  // 1.
  auto costFrom = [&](int first) {
    double left = 0;
    for (int n = first; n <= ChannelCount; ++n) {
      if (image.InUse(n)) {
        left += memory.RestoreCost(n);
      } else if (inUseOnRadio(n)) {
        left += memory.ClearCost(n);
      }
    }
    return left;
  };

  view.WriteLine(TableHeader);
  for (int n = 1; n <= ChannelCount; ++n) {
    const bool restore = image.InUse(n);
    // Channel 1 stays in use on the radio: it is never cleared.
    if (!restore && (!inUseOnRadio(n) || n == 1)) continue;
    std::string row;
    if (restore) {
      const Channel channel = DecodeChannelRecord(image.Record(n));
      row = ComposeChannelRow(n, &channel);
    } else {
      row = ComposeChannelRow(n, nullptr);
    }
    // Shown before the write, so after a failed write the last row is the failed channel's.
    view.WriteLine(row);
    const WriteStatus status =
        restore ? memory.RestoreChannel(n, image.Record(n)) : memory.ClearChannel(n);
    if (status != WriteStatus::Ok) return fail(EndOf(status), n);
    outcome.channel = n;
    ++outcome.channelsDone;
    ++(restore ? outcome.channelsWritten : outcome.channelsCleared);
    progress.Show("Kanal " + std::to_string(n) + " von " + std::to_string(ChannelCount),
                  {costFrom(n + 1)});
    if (link.Interrupted()) return fail(TransferEnd::Interrupted, n);
    // Asked only between channels; a key other than Escape is taken without effect.
    if (view.TakeKey() == KeyEscape) {
      outcome.end = TransferEnd::StoppedByUser;
      return outcome;
    }
  }
  return outcome;
}

}  // namespace kanalkit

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

  // The radio's maps first, confirmed: a channel empty in the file and on the radio costs no
  // exchange, every map write is checked against them, and a record restored into a slot never
  // filled marks it filled, as a radio holds every channel it shows.
  link.SetFirstAnswerWatched(false);
  for (MemoryStatus (ChannelMemory::*read)() :
       {&ChannelMemory::ReadUsedMap, &ChannelMemory::ReadFilledMap}) {
    if (const MemoryStatus status = (memory.*read)(); status != MemoryStatus::Ok)
      return fail(EndOf(status), 0);
  }
  const UsedMap radioMap = *memory.Map();
  auto costFrom = [&](int first) {
    double left = 0;
    for (int n = first; n <= ChannelCount; ++n) {
      if (image.InUse(n)) {
        left += memory.PlanRestore(n, image.Record(n)).Cost();
      } else if (radioMap.InUse(n)) {
        left += memory.PlanClear(n).Cost();
      }
    }
    return left;
  };

  view.WriteLine(TableHeader);
  for (int n = 1; n <= ChannelCount; ++n) {
    const bool restore = image.InUse(n);
    // Channel 1 stays in use on the radio: it is never cleared.
    if (!restore && (!radioMap.InUse(n) || UsedMap::AlwaysInUse(n))) continue;
    std::string row;
    if (restore) {
      const Channel channel = DecodeChannelRecord(image.Record(n));
      row = ComposeChannelRow(n, &channel);
    } else {
      row = ComposeChannelRow(n, nullptr);
    }
    view.WriteLine(row);
    const MemoryStatus status =
        restore ? memory.RestoreChannel(n, image.Record(n)) : memory.ClearChannel(n);
    if (status != MemoryStatus::Ok) return fail(EndOf(status), n);
    outcome.channel = n;
    ++outcome.channelsDone;
    ++(restore ? outcome.channelsWritten : outcome.channelsCleared);
    progress.Show("Kanal " + std::to_string(n) + " von " + std::to_string(ChannelCount),
                  {costFrom(n + 1)});
    if (link.Interrupted()) return fail(TransferEnd::Interrupted, n);
    if (view.TakeKey() == KeyEscape) {
      outcome.end = TransferEnd::StoppedByUser;
      return outcome;
    }
  }
  return outcome;
}

}  // namespace kanalkit

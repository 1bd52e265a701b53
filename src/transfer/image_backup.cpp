/*
 * Reads the image in two ReadRanges passes: the jumper word settles, with the caller's choice, the
 * model, and the model the length of the second pass. Both passes share one Progress, so the bar
 * runs on across them. A pass that does not end Done returns at once and leaves backup.image
 * untouched.
 */
#include "transfer/image_backup.h"

#include "link/channel_memory.h"
#include "transfer/progress.h"
#include "transfer/range_reads.h"

namespace kanalkit {

TransferOutcome ReadWholeImage(CatLink& link, TransferView& view, ModelChoice choice,
                               ImageBackup& backup) {
  TransferOutcome outcome;
  ChannelMemory memory(link);
  Progress progress(link, view);
  // Every read is confirmed against another answer, so an answer taken from stray bytes is
  // caught without the long first watch.
  link.SetFirstAnswerWatched(false);
  auto end = [&](TransferEnd how) {
    outcome.end = how;
    outcome.portLabel = link.PortLabel();
    return outcome;
  };

  // The jumper word first: it decides how much there is to read.
  const std::size_t longest = ImageLengthOf(ImageModel::Us);
  auto where = [&](std::size_t total) {
    return [total](int done) {
      return "Abbild: " + std::to_string(done) + " von " + std::to_string(total) + " Bytes";
    };
  };
  std::vector<std::uint8_t> jumper;
  // The model is still unknown here, so the time left is foreseen for the longest image, less the
  // two jumper bytes.
  const double restAtMost = memory.ReadRangeCost(ImageSettingsFirst, static_cast<int>(longest) - 2);
  TransferEnd how = ReadRanges(link, memory, view, progress, {{JumperWordAt, 2}}, jumper,
                               where(longest), [&](std::size_t) { return restAtMost; });
  if (how != TransferEnd::Done) return end(how);
  backup.decision = DecideImageModel({jumper[0], jumper[1]}, choice);
  const ImageModel model = backup.decision.model;
  const int rest = LastImageAddress(model) - ImageSettingsFirst + 1;
  std::vector<std::uint8_t> bytes;
  // done counts this pass alone; the two jumper bytes are added so that the count goes on from the
  // first pass.
  how = ReadRanges(link, memory, view, progress, {{ImageSettingsFirst, rest}}, bytes,
                   [&](int done) { return where(ImageLengthOf(model))(done + 2); });
  if (how != TransferEnd::Done) return end(how);
  backup.image = MakeChirpImage(model, {jumper[0], jumper[1]}, bytes);
  // The channels in use are counted from the finished image, without another exchange with the
  // radio.
  const ChannelArea area = backup.image.Channels();
  for (int n = 1; n <= ChannelCount; ++n) outcome.channelsRead += area.Used(n) ? 1 : 0;
  outcome.channelsDone = ChannelCount;
  outcome.channel = ChannelCount;
  return outcome;
}

}  // namespace kanalkit

#include "transfer/image_restore.h"

#include <algorithm>

#include "codec/channel.h"
#include "link/channel_memory.h"
#include "table/table_format.h"
#include "transfer/progress.h"
#include "transfer/range_reads.h"

namespace kanalkit {

namespace {

constexpr int RecordsAt = ChannelAreaFirst + AreaRecords;

int RecordAddress(int n) { return RecordsAt + RecordLength * (n - 1); }

// How many records cost the writes foreseen for them before the first was read.
constexpr int PriorRecords = 4;

}  // namespace

TransferOutcome RestoreImage(CatLink& link, const ChirpImage& image, TransferView& view) {
  TransferOutcome outcome;
  ChannelMemory memory(link);
  Progress progress(link, view);
  link.SetFirstAnswerWatched(false);
  const ChannelArea wanted = image.Channels();
  auto fail = [&](TransferEnd end, int n) {
    outcome.end = end;
    outcome.portLabel = link.PortLabel();
    outcome.channel = n;
    return outcome;
  };
  auto reading = [](int done) { return "Lesen: " + std::to_string(done) + " Bytes"; };

  // The radio's two maps, then the records its slots hold: in use or filled. A slot that is
  // neither holds no record; the image's record goes there whole, or nothing when it has none.
  ChannelArea radio;
  std::vector<std::uint8_t> maps;
  // Until the maps are in, the records to read are foreseen as all of them, and once the used
  // map is in as those the radio uses or the image holds.
  auto recordsToRead = [&](std::size_t read) {
    int records = ChannelCount;
    if (read >= UsedMapLength) {
      ChannelArea known;
      std::copy_n(maps.begin(), UsedMapLength, known.bytes.begin());
      records = 0;
      for (int n = 1; n <= ChannelCount; ++n) records += RecordMatters(wanted, n) || known.Used(n);
    }
    return memory.ReadRangeCost(RecordsAt, RecordLength * records);
  };
  TransferEnd how = ReadRanges(link, memory, view, progress, {{ChannelAreaFirst, AreaRecords}},
                               maps, reading, recordsToRead);
  if (how != TransferEnd::Done) return fail(how, 0);
  for (int i = 0; i < AreaRecords; ++i)
    radio.bytes[static_cast<std::size_t>(i)] = maps[static_cast<std::size_t>(i)];
  std::vector<ByteRange> ranges;
  std::vector<int> held;  // the channels whose records are read, in the order read
  for (int n = 1; n <= ChannelCount; ++n) {
    if (!RecordMatters(radio, n)) continue;
    held.push_back(n);
    // Neighbouring records are one range: one read beyond it confirms its last byte.
    if (!ranges.empty() && ranges.back().first + ranges.back().count == RecordAddress(n)) {
      ranges.back().count += RecordLength;
    } else {
      ranges.push_back({RecordAddress(n), RecordLength});
    }
  }
  auto writesFrom = [&](const ChannelArea& on, int first) {
    double left = 0;
    for (int n = first; n <= ChannelCount; ++n) left += memory.WriteChannelAsCost(n, on, wanted);
    return left;
  };
  // While the records are read, the writes are foreseen as if each slot that holds a record
  // held the image's (a radio unchanged since its backup), plus what the records read so far
  // cost beyond that, and as much again for each record still to come.
  ChannelArea unchanged = radio;
  for (const int n : held) unchanged.SetRecord(n, wanted.Record(n));
  const double writesIfUnchanged = writesFrom(unchanged, 1);
  std::vector<std::uint8_t> records;
  std::size_t recordsSeen = 0;
  double beyond = 0;
  ChannelArea seen = radio;
  auto later = [&](std::size_t read) {
    for (; recordsSeen < held.size() && (recordsSeen + 1) * RecordLength <= read; ++recordsSeen) {
      const int n = held[recordsSeen];
      ChannelRecord record{};
      for (std::size_t k = 0; k < record.size(); ++k)
        record[k] = records[recordsSeen * RecordLength + k];
      seen.SetRecord(n, record);
      beyond += memory.WriteChannelAsCost(n, seen, wanted) -
                memory.WriteChannelAsCost(n, unchanged, wanted);
    }
    // A few records at what was foreseen weigh against the first ones read.
    const double perRecord = beyond / double(recordsSeen + PriorRecords);
    return writesIfUnchanged + beyond + perRecord * double(held.size() - recordsSeen);
  };
  how = ReadRanges(
      link, memory, view, progress, ranges, records,
      [&](int done) { return reading(AreaRecords + done); }, later);
  if (how != TransferEnd::Done) return fail(how, 0);
  std::size_t at = 0;
  for (const ByteRange& range : ranges) {
    for (int i = 0; i < range.count; ++i) radio.At(range.first + i) = records[at++];
  }

  view.WriteLine(TableHeader);
  for (int n = 1; n <= ChannelCount; ++n) {
    const bool wasUsed = radio.Used(n);
    if (memory.WriteChannelAsCost(n, radio, wanted) == 0) {
      if (wasUsed) ++outcome.channelsUnchanged;
      continue;
    }
    const bool used = wanted.Used(n);
    std::string row;
    if (used) {
      const Channel channel = DecodeChannelRecord(wanted.Record(n));
      row = ComposeChannelRow(n, &channel);
    } else {
      row = ComposeChannelRow(n, nullptr);
    }
    view.WriteLine(row);
    const MemoryStatus status = memory.WriteChannelAs(n, radio, wanted);
    if (status != MemoryStatus::Ok) return fail(EndOf(status), n);
    outcome.channel = n;
    ++outcome.channelsDone;
    if (used) {
      ++outcome.channelsWritten;
    } else if (wasUsed) {
      ++outcome.channelsCleared;
    }
    progress.Show("Kanal " + std::to_string(n) + " von " + std::to_string(ChannelCount),
                  {writesFrom(radio, n + 1)});
    if (link.Interrupted()) return fail(TransferEnd::Interrupted, n);
    if (n < ChannelCount && view.TakeKey() == KeyEscape) {
      outcome.end = TransferEnd::StoppedByUser;
      return outcome;
    }
  }
  return outcome;
}

}  // namespace kanalkit

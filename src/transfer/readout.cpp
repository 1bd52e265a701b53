#include "transfer/readout.h"

#include <algorithm>
#include <array>
#include <optional>

#include "codec/channel.h"
#include "link/channel_memory.h"
#include "table/table_format.h"
#include "transfer/progress.h"

namespace kanalkit {

namespace {

// One readout: the link, the table, the window, and what is known of the exchanges to come.
class Readout {
 public:
  Readout(CatLink& link, TableSink& table, TransferView& view, ChannelMemoryImage* read,
          std::optional<int> earlierInUse)
      : link_(link),
        memory_(link),
        table_(table),
        view_(view),
        progress_(link, view),
        read_(read),
        earlierInUse_(earlierInUse) {}

  TransferOutcome Run();

 private:
  std::optional<int> ReadMapByte(int group);
  std::optional<ChannelRecord> ReadChannelRecord(int n);
  bool WriteRow(const std::string& row);
  bool Fail(MemoryStatus status);
  void ShowProgress(int n, int recordReadsLeft, bool force = false);
  int InUseAfter(int n) const;
  WorkLeft Left(int recordReadsLeft, int n) const;

  CatLink& link_;
  ChannelMemory memory_;
  TableSink& table_;
  TransferView& view_;
  Progress progress_;
  ChannelMemoryImage* read_;
  std::optional<int> earlierInUse_;
  TransferOutcome outcome_;

  int group_ = 0;
  int mapByte_ = 0;
  int channelsMapped_ = 0;
  int channelsInUse_ = 0;
};

bool Readout::Fail(MemoryStatus status) {
  if (status == MemoryStatus::Ok) return false;
  outcome_.end = EndOf(status);
  outcome_.portLabel = link_.PortLabel();
  return true;
}

// The channels in use after channel n in its group, whose records are still to be read.
int Readout::InUseAfter(int n) const {
  int count = 0;
  for (int m = n + 1; m < 1 + 8 * (group_ + 1) && m <= ChannelCount; ++m) {
    if (mapByte_ & (1 << ((m - 1) % 8))) ++count;
  }
  return count;
}

// The rest of this record, the records of this group's channels in use, the map reads of the
// groups left, and the records of the channels not yet mapped: as many as the earlier
// readout's table had in use beyond those seen so far. Without that table, or once the radio
// shows more channels in use than it had, every channel not yet mapped counts as in use.
WorkLeft Readout::Left(int recordReadsLeft, int n) const {
  const int unmapped = ChannelCount - channelsMapped_;
  WorkLeft left;
  int records = unmapped;
  if (earlierInUse_ && channelsInUse_ <= *earlierInUse_) {
    records = std::min(unmapped, *earlierInUse_ - channelsInUse_);
  } else {
    left.atMost = unmapped > 0;
  }
  const double mapReadsLeft =
      double(memory_.MapReadCost()) * (UsedMapLength - 1 - group_) / UsedMapLength;
  left.exchanges =
      recordReadsLeft + memory_.RecordReadCost() * (InUseAfter(n) + records) + mapReadsLeft;
  return left;
}

void Readout::ShowProgress(int n, int recordReadsLeft, bool force) {
  progress_.Show("Kanal " + std::to_string(n) + " von " + std::to_string(ChannelCount),
                 Left(recordReadsLeft, n), force);
}

std::optional<int> Readout::ReadMapByte(int group) {
  std::uint8_t byte = 0;
  if (Fail(memory_.ReadUsedMapByte(group, byte))) return std::nullopt;
  return byte;
}

std::optional<ChannelRecord> Readout::ReadChannelRecord(int n) {
  ChannelRecord record{};
  // Any key while a record is read ends the readout at once, without this channel's row
  // (MemoryStatus::Stopped, which ends it as KeyDuringRecord).
  const MemoryStatus status = memory_.ReadChannel(n, record, [&](int readsLeft) {
    ShowProgress(n, readsLeft);
    return !view_.TakeKey().has_value();
  });
  if (Fail(status)) return std::nullopt;
  return record;
}

bool Readout::WriteRow(const std::string& row) {
  // A table that silently misses rows would later be sent back as if complete.
  if (!table_.WriteLine(row)) {
    outcome_.end = TransferEnd::FileError;
    outcome_.problem = table_.Problem();
    return false;
  }
  view_.WriteLine(row);
  return true;
}

TransferOutcome Readout::Run() {
  // Every read of the readout is checked against others (fast mode: the cross-check of each
  // run of pairs), so an answer taken from stray bytes is caught without the long first watch.
  link_.SetFirstAnswerWatched(false);
  if (!WriteRow(std::string(TableHeader))) return outcome_;

  for (int group = 0; group < UsedMapLength; ++group) {
    const int first = 1 + 8 * group;
    const std::optional<int> mapByte = ReadMapByte(group);
    if (!mapByte) return outcome_;
    group_ = group;
    mapByte_ = *mapByte;
    if (read_ != nullptr)
      read_->map[static_cast<std::size_t>(group)] = static_cast<std::uint8_t>(*mapByte);
    for (int n = first; n < first + 8 && n <= ChannelCount; ++n) {
      ++channelsMapped_;
      if (mapByte_ & (1 << (n - first))) ++channelsInUse_;
    }
    for (int n = first; n < first + 8 && n <= ChannelCount; ++n) {
      std::string row;
      if (mapByte_ & (1 << (n - first))) {
        const std::optional<ChannelRecord> record = ReadChannelRecord(n);
        if (!record) return outcome_;
        if (read_ != nullptr) read_->records[static_cast<std::size_t>(n - 1)] = *record;
        const Channel channel = DecodeChannelRecord(*record);
        row = ComposeChannelRow(n, &channel);
        ++outcome_.channelsRead;
      } else {
        row = ComposeChannelRow(n, nullptr);
      }
      if (!WriteRow(row)) return outcome_;
      ++outcome_.channelsDone;
      outcome_.channel = n;
    }
    ShowProgress(std::min(first + 7, ChannelCount), 0);
    if (link_.Interrupted()) {
      outcome_.end = TransferEnd::Interrupted;
      return outcome_;
    }
    if (view_.TakeKey() == KeyEscape) {
      outcome_.end =
          outcome_.channelsDone == ChannelCount ? TransferEnd::Done : TransferEnd::StoppedByUser;
      return outcome_;
    }
  }
  return outcome_;
}

}  // namespace

TransferOutcome ReadAllChannels(CatLink& link, TableSink& table, TransferView& view,
                                ChannelMemoryImage* read, std::optional<int> earlierInUse) {
  if (read != nullptr) *read = ChannelMemoryImage{};
  return Readout(link, table, view, read, earlierInUse).Run();
}

}  // namespace kanalkit

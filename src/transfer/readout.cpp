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
  // What the readout had kept at its last check: the groups before and their rows.
  struct Checked {
    int groups = 0;
    int channelsDone = 0;
    int channelsRead = 0;
    int channel = 0;
    int channelsMapped = 0;
    int channelsInUse = 0;
  };

  // Reads a group's map byte and the records of its channels in use, writing their rows; false
  // when a read failed (status_ says how) or a row could not be written (the outcome says so).
  bool ReadGroup(int group);
  void Check();
  // Takes back the rows written since the last check; false when the table could not be cut.
  bool CutBackToCheck();
  // After answers that failed their checks or were not confirmed: the rows since the last check
  // go, and the groups they came from are read again from a clean line, once; false when that
  // was done already (message 798, the table as it was at the check) or it failed.
  bool ReadAgain(int& group);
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
  Checked checked_;
  bool readTwice_ = false;                  // the groups since the check were read again
  MemoryStatus status_ = MemoryStatus::Ok;  // of the last read
  bool readSinceCheck_ = false;             // a read passed since the last check
  long retriesAtCheck_ = 0;                 // memory_.Retries() at the last check
};

// Normal mode: after about this many exchanges (half a minute, three groups of eight channels
// in use), the answers are confirmed at the end of a group (CatLink::ConfirmAnswers), and at
// the end of the readout; each check costs about one command's time. The fast mode's
// operations check themselves.
constexpr long ExchangesBetweenChecks = 540;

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
  status_ = memory_.ReadUsedMapByte(group, byte);
  if (status_ != MemoryStatus::Ok) return std::nullopt;
  readSinceCheck_ = true;
  return byte;
}

std::optional<ChannelRecord> Readout::ReadChannelRecord(int n) {
  ChannelRecord record{};
  // Any key while a record is read ends the readout at once, without this channel's row
  // (MemoryStatus::Stopped, which ends it as KeyDuringRecord).
  status_ = memory_.ReadChannel(n, record, [&](int readsLeft) {
    ShowProgress(n, readsLeft);
    return !view_.TakeKey().has_value();
  });
  if (status_ != MemoryStatus::Ok) return std::nullopt;
  readSinceCheck_ = true;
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

bool Readout::ReadGroup(int group) {
  const int first = 1 + 8 * group;
  const std::optional<int> mapByte = ReadMapByte(group);
  if (!mapByte) return false;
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
      if (!record) return false;
      if (read_ != nullptr) read_->records[static_cast<std::size_t>(n - 1)] = *record;
      const Channel channel = DecodeChannelRecord(*record);
      row = ComposeChannelRow(n, &channel);
      ++outcome_.channelsRead;
    } else {
      row = ComposeChannelRow(n, nullptr);
    }
    if (!WriteRow(row)) return false;
    ++outcome_.channelsDone;
    outcome_.channel = n;
  }
  return true;
}

void Readout::Check() {
  checked_ = {group_ + 1,       outcome_.channelsDone, outcome_.channelsRead,
              outcome_.channel, channelsMapped_,       channelsInUse_};
  readTwice_ = false;
  readSinceCheck_ = false;
  retriesAtCheck_ = memory_.Retries();
}

bool Readout::CutBackToCheck() {
  // The header and the rows of the groups checked.
  if (!table_.CutBack(1 + static_cast<std::size_t>(checked_.channelsDone))) {
    outcome_.end = TransferEnd::FileError;
    outcome_.problem = table_.Problem();
    return false;
  }
  outcome_.channelsDone = checked_.channelsDone;
  outcome_.channelsRead = checked_.channelsRead;
  outcome_.channel = checked_.channel;
  channelsMapped_ = checked_.channelsMapped;
  channelsInUse_ = checked_.channelsInUse;
  return true;
}

bool Readout::ReadAgain(int& group) {
  if (!CutBackToCheck()) return false;
  // Nothing passed since the check but the failed operation, which was sent twice already.
  if (readTwice_ || !readSinceCheck_) {
    Fail(MemoryStatus::Garbled);
    return false;
  }
  readTwice_ = true;
  readSinceCheck_ = false;
  retriesAtCheck_ = memory_.Retries();
  group = checked_.groups - 1;
  // A radio slower than the line was watched may still owe answers; each comes within the
  // time-out.
  if (link_.CleanLine(ReplyTimeout + link_.Guard()) != LinkStatus::Ok) {
    Fail(MemoryStatus::Interrupted);
    return false;
  }
  return true;
}

TransferOutcome Readout::Run() {
  // Every read of the readout is checked against others (fast mode: the cross-check of each
  // run of pairs), so an answer taken from stray bytes is caught without the long first watch.
  link_.SetFirstAnswerWatched(false);
  if (!WriteRow(std::string(TableHeader))) return outcome_;

  long checkAfter = link_.ExchangeCount() + ExchangesBetweenChecks;
  for (int group = 0; group < UsedMapLength; ++group) {
    status_ = MemoryStatus::Ok;
    if (!ReadGroup(group)) {
      if (status_ == MemoryStatus::Ok) return outcome_;  // a row could not be written
      // Normal mode: answers that failed their checks even when sent again may have been
      // taken a command late for a while, undetected until then: the groups since the last
      // check are read again. A time-out, a key or a signal keeps what was read before it.
      if (status_ == MemoryStatus::Garbled && !link_.Fast()) {
        if (ReadAgain(group)) continue;
        return outcome_;
      }
      Fail(status_);
      return outcome_;
    }
    // Normal mode: an exchange sent again since the check may have been the first sign that
    // answers had come a command late for a while; the groups since the check are read again.
    if (!link_.Fast() && memory_.Retries() != retriesAtCheck_) {
      if (ReadAgain(group)) continue;
      return outcome_;
    }
    ShowProgress(std::min(1 + 8 * group + 7, ChannelCount), 0);
    const bool interrupted = link_.Interrupted();
    const bool escape = !interrupted && view_.TakeKey() == KeyEscape;
    const bool last = group == UsedMapLength - 1;
    if (!link_.Fast() && (last || escape || link_.ExchangeCount() >= checkAfter)) {
      if (!interrupted && !link_.ConfirmAnswers()) {
        if (!escape) {
          if (ReadAgain(group)) continue;
          return outcome_;
        }
        // Stopped by the user: the rows since the check go, nothing is read again.
        if (!CutBackToCheck()) return outcome_;
        outcome_.end = TransferEnd::StoppedByUser;
        return outcome_;
      }
      Check();
      checkAfter = link_.ExchangeCount() + ExchangesBetweenChecks;
    }
    if (interrupted) {
      outcome_.end = TransferEnd::Interrupted;
      return outcome_;
    }
    if (escape) {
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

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

// One readout: the link, the table, the window, and where the readout stands.
class Readout {
 public:
  Readout(CatLink& link, TableSink& table, TransferView& view, ChannelMemoryImage* read)
      : link_(link),
        memory_(link),
        table_(table),
        view_(view),
        progress_(link, view),
        read_(read) {}

  TransferOutcome Run();

 private:
  // Where the readout stands: the next group of eight channels and the rows written before it.
  // Saved whenever what was read so far is confirmed, and taken back when it is not.
  struct State {
    int group = 0;
    int channelsDone = 0;
    int channelsRead = 0;
    int channel = 0;  // the last channel whose row is written
  };

  // Reads the records of a group's channels in use and writes the group's rows; false when a
  // read failed (status_ says how) or a row could not be written (the outcome says so).
  bool ReadGroup();
  // Confirms what was read so far (fast mode: each read confirmed itself) and keeps it.
  MemoryStatus Confirm();
  // Takes the table back to the rows last confirmed; false when it could not be cut.
  bool CutBackToConfirmed();
  // After answers that failed their checks or were not confirmed: the rows since the last
  // confirmation go, and their groups are read again from a clean line, once; false when that
  // was done already or nothing was confirmed since (message 798, the table as confirmed).
  bool ReadAgain(bool cleanLine);
  // Ends the readout with only what was confirmed in the table; mayConfirm: there is time for
  // one confirmation of what was read since the last.
  TransferOutcome EndWith(TransferEnd end, bool mayConfirm = false);
  bool WriteRow(const std::string& row);
  void ShowProgress(int n, int recordReadsLeft);
  WorkLeft Left(int recordReadsLeft, int n) const;

  CatLink& link_;
  ChannelMemory memory_;
  TableSink& table_;
  TransferView& view_;
  Progress progress_;
  ChannelMemoryImage* read_;
  TransferOutcome outcome_;

  State now_;
  State confirmed_;
  bool readTwice_ = false;                  // the groups since the confirmation were read again
  bool readSinceConfirmed_ = false;         // a record was read since the last confirmation
  MemoryStatus status_ = MemoryStatus::Ok;  // of the last read
};

// The rest of this record and the records of the channels in use after channel n.
WorkLeft Readout::Left(int recordReadsLeft, int n) const {
  int records = 0;
  for (int m = n + 1; m <= ChannelCount; ++m) records += memory_.Map()->InUse(m) ? 1 : 0;
  return {double(recordReadsLeft) + double(memory_.RecordReadCost()) * records};
}

void Readout::ShowProgress(int n, int recordReadsLeft) {
  progress_.Show("Kanal " + std::to_string(n) + " von " + std::to_string(ChannelCount),
                 Left(recordReadsLeft, n));
}

bool Readout::WriteRow(const std::string& row) {
  // A table that silently misses rows would later be sent back as if complete.
  if (Result<> written = table_.WriteLine(row); !written) {
    outcome_.end = TransferEnd::FileError;
    outcome_.problem = written.error();
    return false;
  }
  view_.WriteLine(row);
  return true;
}

bool Readout::ReadGroup() {
  const int first = 1 + 8 * now_.group;
  for (int n = first; n < first + 8 && n <= ChannelCount; ++n) {
    std::string row;
    if (memory_.Map()->InUse(n)) {
      ChannelRecord record{};
      // Any key while a record is read ends the readout at once, without this channel's row
      // (MemoryStatus::Stopped, which ends it as KeyDuringRecord).
      status_ = memory_.ReadChannel(n, record, [&](int readsLeft) {
        ShowProgress(n, readsLeft);
        return !view_.TakeKey().has_value();
      });
      if (status_ != MemoryStatus::Ok) return false;
      readSinceConfirmed_ = true;
      if (read_ != nullptr) read_->records[static_cast<std::size_t>(n - 1)] = record;
      const Channel channel = DecodeChannelRecord(record);
      row = ComposeChannelRow(n, &channel);
      ++now_.channelsRead;
    } else {
      row = ComposeChannelRow(n, nullptr);
    }
    if (!WriteRow(row)) return false;
    ++now_.channelsDone;
    now_.channel = n;
  }
  ++now_.group;
  return true;
}

MemoryStatus Readout::Confirm() {
  const MemoryStatus status = memory_.ConfirmReads();
  if (status != MemoryStatus::Ok) return status;
  confirmed_ = now_;
  readTwice_ = false;
  readSinceConfirmed_ = false;
  return status;
}

bool Readout::CutBackToConfirmed() {
  // The header and the rows confirmed.
  if (now_.channelsDone == confirmed_.channelsDone) {
    now_ = confirmed_;
    return true;
  }
  if (Result<> cut = table_.CutBack(1 + static_cast<std::size_t>(confirmed_.channelsDone)); !cut) {
    outcome_.end = TransferEnd::FileError;
    outcome_.problem = cut.error();
    return false;
  }
  now_ = confirmed_;
  return true;
}

bool Readout::ReadAgain(bool cleanLine) {
  if (!CutBackToConfirmed()) return false;
  // Nothing passed since the confirmation but the failed operation, which was sent twice
  // already.
  if (readTwice_ || !readSinceConfirmed_) {
    outcome_.end = TransferEnd::Garbled;
    outcome_.portLabel = link_.PortLabel();
    return false;
  }
  readTwice_ = true;
  readSinceConfirmed_ = false;
  // A radio slower than the line was watched may still owe answers; each comes within the
  // time-out.
  if (cleanLine && link_.CleanLineOfOwedAnswers() != LinkStatus::Ok) {
    outcome_.end = TransferEnd::Interrupted;
    return false;
  }
  return true;
}

TransferOutcome Readout::EndWith(TransferEnd end, bool mayConfirm) {
  if (end != TransferEnd::FileError) {
    // Only rows whose answers were confirmed stay: a wrong row in a backup is worse than a
    // missing one. A key leaves the time for one confirmation; a silent radio, a signal or a
    // line that cannot be trusted does not.
    const bool keep = mayConfirm ? Confirm() == MemoryStatus::Ok : !memory_.HasUnconfirmedReads();
    if (!keep && !CutBackToConfirmed()) return outcome_;
    outcome_.end = end;
    if (end == TransferEnd::NoAnswer || end == TransferEnd::Garbled)
      outcome_.portLabel = link_.PortLabel();
  }
  outcome_.channelsDone = now_.channelsDone;
  outcome_.channelsRead = now_.channelsRead;
  outcome_.channel = now_.channel;
  return outcome_;
}

TransferOutcome Readout::Run() {
  // Every read of the readout is checked against others, so an answer taken from stray bytes is
  // caught without the long first watch.
  link_.SetFirstAnswerWatched(false);
  if (!WriteRow(std::string(TableHeader))) return outcome_;
  // The map first, confirmed: it decides which records are read, and the time left is known.
  if (const MemoryStatus status = memory_.ReadUsedMap(); status != MemoryStatus::Ok)
    return EndWith(EndOf(status));
  if (read_ != nullptr) read_->map = *memory_.Map();

  while (now_.group < UsedMapLength) {
    status_ = MemoryStatus::Ok;
    if (!ReadGroup()) {
      if (status_ == MemoryStatus::Ok) return EndWith(TransferEnd::FileError);
      // Answers that failed their checks even when sent again may have been taken a command
      // late for a while, undetected until then: the groups since the confirmation are read
      // again.
      if (status_ == MemoryStatus::Garbled) {
        if (ReadAgain(true)) continue;
        return EndWith(outcome_.end);
      }
      return EndWith(EndOf(status_), status_ == MemoryStatus::Stopped);
    }
    ShowProgress(std::min(8 * now_.group, ChannelCount), 0);
    const bool interrupted = link_.Interrupted();
    if (interrupted) return EndWith(TransferEnd::Interrupted);
    const bool escape = view_.TakeKey() == KeyEscape;
    const bool last = now_.group == UsedMapLength;
    // The rows of a group whose records were read are confirmed at its end (normal mode: about
    // one command's time for eight records), so that an end keeps all groups before it.
    if (readSinceConfirmed_ || last || escape || memory_.RetriedSinceConfirmed()) {
      const MemoryStatus status = Confirm();
      if (status == MemoryStatus::Interrupted) return EndWith(TransferEnd::Interrupted);
      if (status != MemoryStatus::Ok) {
        // Stopped by the user: the rows since the confirmation go, nothing is read again.
        if (escape) {
          if (!CutBackToConfirmed()) return outcome_;
          return EndWith(TransferEnd::StoppedByUser);
        }
        if (ReadAgain(false)) continue;
        return EndWith(outcome_.end);
      }
    }
    if (escape) {
      return EndWith(now_.channelsDone == ChannelCount ? TransferEnd::Done
                                                       : TransferEnd::StoppedByUser);
    }
  }
  return EndWith(TransferEnd::Done);
}

}  // namespace

TransferOutcome ReadAllChannels(CatLink& link, TableSink& table, TransferView& view,
                                ChannelMemoryImage* read) {
  if (read != nullptr) *read = ChannelMemoryImage{};
  return Readout(link, table, view, read).Run();
}

}  // namespace kanalkit

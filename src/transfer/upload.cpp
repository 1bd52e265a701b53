#include "transfer/upload.h"

#include <algorithm>
#include <string>

#include "link/channel_memory.h"
#include "table/row_plan.h"
#include "table/table_reading.h"
#include "table/text_rules.h"
#include "transfer/progress.h"

namespace kanalkit {

namespace {

enum class ChannelChange { Written, Unchanged, Cleared };

// Sends one row's channel under the send's rule and says what that changed.
class ChannelSender {
 public:
  ChannelSender(ChannelMemory& memory, SendRule rule) : memory_(memory), rule_(rule) {}

  // True when the send ended in a read: nothing of that row's channel was written.
  bool EndedInARead() const { return endedInARead_; }

  TransferEnd Send(const RowPlan& plan, ChannelChange& change) {
    const int n = plan.channel;
    if (rule_ == SendRule::WriteEveryRow) {
      if (plan.action == RowAction::Write) {
        change = ChannelChange::Written;
        return EndOf(memory_.WriteChannel(n, plan.image));
      }
      bool wasInUse = false;
      const WriteStatus status = memory_.ClearChannel(n, &wasInUse);
      change = wasInUse && n != 1 ? ChannelChange::Cleared : ChannelChange::Unchanged;
      return EndOf(status);
    }
    change = ChannelChange::Unchanged;
    if (!mapRead_) {
      // The whole used map, read once, when the first row is to be sent.
      const MemoryStatus status = memory_.ReadUsedMap(map_);
      if (status != MemoryStatus::Ok) return ReadFailed(status);
      mapRead_ = true;
      memory_.KnowMap(&map_);
    }
    if (plan.action == RowAction::Clear) {
      // An empty channel stays empty, and channel 1 is never marked empty.
      if (!InUse(n) || n == 1) return TransferEnd::Done;
      change = ChannelChange::Cleared;
      MarkInUse(n, false);
      return EndOf(memory_.ClearChannel(n));
    }
    change = ChannelChange::Written;
    if (!InUse(n)) {
      MarkInUse(n, true);
      return EndOf(memory_.WriteChannel(n, plan.image));
    }
    ChannelRecord held{};
    RecordBytes known;
    for (;;) {
      const RecordBytes needed = HeldBytesNeeded(held, plan.image, known);
      if ((needed & ~known).none()) break;
      const MemoryStatus status = memory_.ReadRecordBytes(n, needed, held, known);
      if (status != MemoryStatus::Ok) return ReadFailed(status);
    }
    // Another frequency is another channel: it gets the row's whole record.
    if (!KeepsFrequency(held, plan.image)) return EndOf(memory_.WriteChannel(n, plan.image));
    const ChannelRecord kept = KeepUncarried(held, plan.image);
    if (memory_.WriteChangesCost(n, held, kept) == 0) change = ChannelChange::Unchanged;
    return EndOf(memory_.WriteChannelChanges(n, held, kept));
  }

 private:
  TransferEnd ReadFailed(MemoryStatus status) {
    endedInARead_ = true;
    return EndOf(status);
  }
  bool InUse(int n) const {
    const UsedLocation at = ChannelUsedLocation(n);
    return (map_[static_cast<std::size_t>(at.q)] >> at.bit & 1) != 0;
  }
  void MarkInUse(int n, bool inUse) {
    const UsedLocation at = ChannelUsedLocation(n);
    std::uint8_t& byte = map_[static_cast<std::size_t>(at.q)];
    const auto bit = static_cast<std::uint8_t>(1u << at.bit);
    byte = static_cast<std::uint8_t>(inUse ? (byte | bit) : (byte & ~bit));
  }

  ChannelMemory& memory_;
  SendRule rule_;
  ChannelUsedMap map_{};
  bool mapRead_ = false;
  bool endedInARead_ = false;
};

}  // namespace

TransferOutcome SendAllChannels(CatLink& link, ByteSource& table, const TableSurvey& survey,
                                TransferView& view, SendRule rule) {
  TransferOutcome outcome;
  TableReading reading(table);
  std::string line;
  if (!reading.ReadFirstLine(line)) return outcome;
  view.WriteLine(TrimBlanks(line));

  ChannelMemory memory(link);
  // The default send begins with the cross-checked reads of the used map, which catch an answer
  // taken from stray bytes without the long watch of the first answer; writing every row begins
  // with a map pair read that nothing else checks.
  link.SetFirstAnswerWatched(rule == SendRule::WriteEveryRow);
  UploadProgress progress(link, memory, view, survey);
  ChannelSender sender(memory, rule);
  RowPlan plan;
  while (reading.Next(line, plan)) {
    const long lineNumber = reading.LineNumber();
    view.WriteLine(line);
    int sent = 0;
    switch (plan.action) {
      case RowAction::Skip:
        break;
      case RowAction::Refuse:
        view.WriteLine("Zeile " + std::to_string(lineNumber) + " nicht gesendet: " + plan.reason);
        outcome.refused.push_back({lineNumber, plan.reason});
        break;
      case RowAction::Clear:
      case RowAction::Write: {
        // Sending each channel once, from the row that decides it, leaves the radio as sending
        // every row in order would, without wearing its memory for rows that are overwritten.
        if (survey.deciding.Overridden(plan.channel, lineNumber)) {
          const long decider = survey.deciding.DecidingLine(plan.channel);
          view.WriteLine("Zeile " + std::to_string(lineNumber) + " nicht gesendet: Kanal " +
                         std::to_string(plan.channel) + " steht auch in Zeile " +
                         std::to_string(decider));
          if (outcome.overridden.size() < ListedRowsLimit)
            outcome.overridden.push_back(
                {lineNumber, OverriddenNote(plan.channel, decider, "gesendet")});
          ++outcome.overriddenRows;
          break;
        }
        ChannelChange change = ChannelChange::Unchanged;
        if (const TransferEnd end = sender.Send(plan, change); end != TransferEnd::Done) {
          outcome.end = end;
          outcome.channelUntouched = sender.EndedInARead();
          outcome.portLabel = link.PortLabel();
          outcome.channel = plan.channel;
          return outcome;
        }
        sent = plan.channel;
        outcome.channel = sent;
        ++outcome.channelsDone;
        switch (change) {
          case ChannelChange::Written:
            ++outcome.channelsWritten;
            break;
          case ChannelChange::Unchanged:
            ++outcome.channelsUnchanged;
            break;
          case ChannelChange::Cleared:
            ++outcome.channelsCleared;
            break;
        }
        break;
      }
    }
    progress.AfterLine(lineNumber, sent, plan.action == RowAction::Clear);
    if (link.Interrupted()) {
      outcome.end = TransferEnd::Interrupted;
      return outcome;
    }
    if (view.TakeKey() == KeyEscape) {
      outcome.end = TransferEnd::StoppedByUser;
      return outcome;
    }
  }
  return outcome;
}

}  // namespace kanalkit

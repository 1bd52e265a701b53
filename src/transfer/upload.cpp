#include "transfer/upload.h"

#include <algorithm>
#include <array>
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
  ChannelSender(ChannelMemory& memory, SendRule rule, const DecidingRows& deciding)
      : memory_(memory), rule_(rule), deciding_(deciding) {}

  // True when the send ended in a read: nothing of that row's channel was written.
  bool EndedInARead() const { return endedInARead_; }

  // A row that a later row of its channel overrides: nothing is written, but what it would
  // have left is kept for the deciding row, so that a clear, another frequency or a split
  // before it counts as if it had been sent. Rows written whole need none of that: the last
  // one leaves what all of them leave.
  TransferEnd Fold(const RowPlan& plan) {
    if (rule_ != SendRule::KeepUncarried) return TransferEnd::Done;
    const int n = plan.channel;
    Folding& f = folding_[static_cast<std::size_t>(n)];
    if (!f.started) {
      if (const TransferEnd end = ReadMap(); end != TransferEnd::Done) return end;
      f.heldInUse = InUse(n);
      // Only a write at the frequency the radio holds keeps anything of the radio's record.
      if (f.heldInUse && plan.action == RowAction::Write) {
        if (const TransferEnd end = ReadHeld(n, FrequencyBytes()); end != TransferEnd::Done)
          return end;
        if (KeepsFrequency(f.held, plan.image)) {
          if (const TransferEnd end = ReadHeld(n, SentBytes()); end != TransferEnd::Done)
            return end;
        }
      }
      f.now = {f.heldInUse, f.held};
      f.started = true;
    }
    // Channel 1 is never marked empty (its clear rows are refused before they come here).
    if (plan.action == RowAction::Clear && n != 1) f.now = AfterClear(f.now);
    if (plan.action == RowAction::Write) f.now = AfterWrite(f.now, plan.image);
    return TransferEnd::Done;
  }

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
    if (deciding_.Of(n).count > 1) return SendFolded(plan, change);
    if (const TransferEnd end = ReadMap(); end != TransferEnd::Done) return end;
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
  // What the rows of a channel that several rows name leave, folded in order onto what the
  // radio held: the used bit and the record bytes read so far.
  struct Folding {
    bool started = false;
    bool heldInUse = false;
    ChannelRecord held{};
    RecordBytes known;
    ChannelState now;
  };

  // The deciding row of a channel with earlier rows: the channel is written once, with what
  // all its rows in order leave. A channel that ends empty only loses its used bit: record
  // bytes nobody can see are not worth the wear.
  TransferEnd SendFolded(const RowPlan& plan, ChannelChange& change) {
    const int n = plan.channel;
    if (const TransferEnd end = Fold(plan); end != TransferEnd::Done) return end;
    Folding& f = folding_[static_cast<std::size_t>(n)];
    if (!f.now.inUse) {
      if (!f.heldInUse) return TransferEnd::Done;
      change = ChannelChange::Cleared;
      MarkInUse(n, false);
      return EndOf(memory_.ClearChannel(n));
    }
    change = ChannelChange::Written;
    if (!f.heldInUse) {
      MarkInUse(n, true);
      return EndOf(memory_.WriteChannel(n, f.now.record));
    }
    if (const TransferEnd end = ReadHeld(n, FrequencyBytes()); end != TransferEnd::Done) return end;
    // As for a single row: another frequency gets the whole record, the same one only the
    // pairs that change, and none at all when nothing does.
    if (!KeepsFrequency(f.held, f.now.record)) return EndOf(memory_.WriteChannel(n, f.now.record));
    if (const TransferEnd end = ReadHeld(n, SentBytes()); end != TransferEnd::Done) return end;
    if (memory_.WriteChangesCost(n, f.held, f.now.record) == 0) change = ChannelChange::Unchanged;
    return EndOf(memory_.WriteChannelChanges(n, f.held, f.now.record));
  }

  // The whole used map, read once, when the first row needs it.
  TransferEnd ReadMap() {
    if (mapRead_) return TransferEnd::Done;
    const MemoryStatus status = memory_.ReadUsedMap(map_);
    if (status != MemoryStatus::Ok) return ReadFailed(status);
    mapRead_ = true;
    memory_.KnowMap(&map_);
    return TransferEnd::Done;
  }
  // The wanted bytes of channel n's record that its folding does not know yet.
  TransferEnd ReadHeld(int n, RecordBytes wanted) {
    Folding& f = folding_[static_cast<std::size_t>(n)];
    if ((wanted & ~f.known).none()) return TransferEnd::Done;
    const MemoryStatus status = memory_.ReadRecordBytes(n, wanted, f.held, f.known);
    return status == MemoryStatus::Ok ? TransferEnd::Done : ReadFailed(status);
  }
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
  const DecidingRows& deciding_;
  ChannelUsedMap map_{};
  bool mapRead_ = false;
  bool endedInARead_ = false;
  std::array<Folding, ChannelCount + 1> folding_{};
};

TransferOutcome Failed(TransferOutcome& outcome, TransferEnd end, const CatLink& link,
                       const ChannelSender& sender, int channel) {
  outcome.end = end;
  outcome.channelUntouched = sender.EndedInARead();
  outcome.portLabel = link.PortLabel();
  outcome.channel = channel;
  return outcome;
}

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
  ChannelSender sender(memory, rule, survey.deciding);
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
          if (const TransferEnd end = sender.Fold(plan); end != TransferEnd::Done)
            return Failed(outcome, end, link, sender, plan.channel);
          break;
        }
        ChannelChange change = ChannelChange::Unchanged;
        if (const TransferEnd end = sender.Send(plan, change); end != TransferEnd::Done)
          return Failed(outcome, end, link, sender, plan.channel);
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

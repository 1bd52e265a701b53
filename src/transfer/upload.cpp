#include "transfer/upload.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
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
      // What the later rows fold onto is confirmed at once: it cannot be read again later.
      if (f.heldInUse && plan.action == RowAction::Write) {
        const TransferEnd end = ReadConfirmed(f.held, [&](Held& held) {
          if (const TransferEnd e = ReadHeld(n, held, FrequencyBytes()); e != TransferEnd::Done)
            return e;
          if (!KeepsFrequency(held.record, plan.image)) return TransferEnd::Done;
          return ReadHeld(n, held, SentBytes());
        });
        if (end != TransferEnd::Done) return end;
      }
      f.now = {f.heldInUse, f.held.record};
      f.started = true;
    }
    // Channel 1 is never marked empty (its clear rows are refused before they come here).
    if (plan.action == RowAction::Clear && !UsedMap::AlwaysInUse(n)) f.now = AfterClear(f.now);
    if (plan.action == RowAction::Write) f.now = AfterWrite(f.now, plan.image);
    return TransferEnd::Done;
  }

  TransferEnd Send(const RowPlan& plan, ChannelChange& change) {
    const int n = plan.channel;
    change = ChannelChange::Unchanged;
    if (const TransferEnd end = ReadMap(); end != TransferEnd::Done) return end;
    if (rule_ == SendRule::WriteEveryRow) {
      if (plan.action == RowAction::Write) {
        change = ChannelChange::Written;
        return EndOf(memory_.WriteChannel(n, plan.image));
      }
      if (InUse(n) && !UsedMap::AlwaysInUse(n)) change = ChannelChange::Cleared;
      return EndOf(memory_.ClearChannel(n));
    }
    if (deciding_.Of(n).count > 1) return SendFolded(plan, change);
    if (plan.action == RowAction::Clear) {
      // An empty channel stays empty, and channel 1 is never marked empty.
      if (!InUse(n) || UsedMap::AlwaysInUse(n)) return TransferEnd::Done;
      change = ChannelChange::Cleared;
      return EndOf(memory_.ClearChannel(n));
    }
    change = ChannelChange::Written;
    if (!InUse(n)) return EndOf(memory_.WriteChannel(n, plan.image));
    Held held;
    return WriteConfirmed(held, change, [&](Held& h) -> std::optional<WritePlan> {
      for (;;) {
        const RecordBytes needed = HeldBytesNeeded(h.record, plan.image, h.known);
        if ((needed & ~h.known).none()) break;
        if (ReadHeld(n, h, needed) != TransferEnd::Done) return std::nullopt;
      }
      // Another frequency is another channel: it gets the row's whole record.
      if (!KeepsFrequency(h.record, plan.image)) return memory_.PlanWrite(n, plan.image);
      return memory_.PlanChanges(n, h.record, KeepUncarried(h.record, plan.image));
    });
  }

  // At the end of the send: what decided that a channel holds its row already is confirmed,
  // or the send does not end as done.
  TransferEnd Finish() {
    const MemoryStatus status = memory_.ConfirmReads();
    if (status == MemoryStatus::Ok) return TransferEnd::Done;
    return ReadFailed(status);
  }

 private:
  // Record bytes of a channel read so far.
  struct Held {
    ChannelRecord record{};
    RecordBytes known;
  };
  // What the rows of a channel that several rows name leave, folded in order onto what the
  // radio held: the used bit and the record bytes read so far.
  struct Folding {
    bool started = false;
    bool heldInUse = false;
    Held held;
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
      return EndOf(memory_.ClearChannel(n));
    }
    change = ChannelChange::Written;
    if (!f.heldInUse) return EndOf(memory_.WriteChannel(n, f.now.record));
    // As for a single row: another frequency gets the whole record, the same one only the
    // pairs that change, and none at all when nothing does.
    return WriteConfirmed(f.held, change, [&](Held& held) -> std::optional<WritePlan> {
      if (ReadHeld(n, held, FrequencyBytes()) != TransferEnd::Done) return std::nullopt;
      if (!KeepsFrequency(held.record, f.now.record)) return memory_.PlanWrite(n, f.now.record);
      if (ReadHeld(n, held, SentBytes()) != TransferEnd::Done) return std::nullopt;
      return memory_.PlanChanges(n, held.record, f.now.record);
    });
  }

  // Reads what a channel's write is made from and plans it; the reads are confirmed before
  // anything is written, and made once more from what was known before when they are not.
  // A plan that writes nothing leaves its reads to be confirmed by the next write or the end.
  using Planner = std::function<std::optional<WritePlan>(Held&)>;
  TransferEnd WriteConfirmed(Held& held, ChannelChange& change, const Planner& plan) {
    const Held before = held;
    for (int tries = 1;; ++tries) {
      const std::optional<WritePlan> write = plan(held);
      if (!write) return readEnd_;
      if (write->Empty()) {
        change = ChannelChange::Unchanged;
        decidedUnconfirmed_ = decidedUnconfirmed_ || memory_.HasUnconfirmedReads();
        return TransferEnd::Done;
      }
      if (const std::optional<TransferEnd> end = Confirm(tries))
        return *end == TransferEnd::Done ? EndOf(memory_.Run(*write)) : *end;
      held = before;
    }
  }
  // Reads, then their confirmation; made once more as WriteConfirmed does.
  TransferEnd ReadConfirmed(Held& held, const std::function<TransferEnd(Held&)>& reads) {
    const Held before = held;
    for (int tries = 1;; ++tries) {
      if (const TransferEnd end = reads(held); end != TransferEnd::Done) return end;
      if (const std::optional<TransferEnd> end = Confirm(tries)) return *end;
      held = before;
    }
  }
  // Done when the reads so far are confirmed; none when they may be made once more. A second
  // failure, or one behind which a channel was found to hold its row already (a decision that
  // cannot be made again), ends the send.
  std::optional<TransferEnd> Confirm(int tries) {
    const MemoryStatus status = memory_.ConfirmReads();
    if (status == MemoryStatus::Ok) {
      decidedUnconfirmed_ = false;
      return TransferEnd::Done;
    }
    if (status == MemoryStatus::Garbled && tries == 1 && !decidedUnconfirmed_) return std::nullopt;
    return ReadFailed(status);
  }

  // The whole used map, read once, when the first row needs it.
  TransferEnd ReadMap() {
    if (memory_.Map()) return TransferEnd::Done;
    const MemoryStatus status = memory_.ReadUsedMap();
    return status == MemoryStatus::Ok ? TransferEnd::Done : ReadFailed(status);
  }
  // The wanted bytes of channel n's record that held does not know yet.
  TransferEnd ReadHeld(int n, Held& held, RecordBytes wanted) {
    if ((wanted & ~held.known).none()) return TransferEnd::Done;
    const MemoryStatus status = memory_.ReadRecordBytes(n, wanted, held.record, held.known);
    return status == MemoryStatus::Ok ? TransferEnd::Done : ReadFailed(status);
  }
  TransferEnd ReadFailed(MemoryStatus status) {
    endedInARead_ = true;
    readEnd_ = EndOf(status);
    return readEnd_;
  }
  bool InUse(int n) const { return memory_.Map()->InUse(n); }

  ChannelMemory& memory_;
  SendRule rule_;
  const DecidingRows& deciding_;
  bool endedInARead_ = false;
  TransferEnd readEnd_ = TransferEnd::Done;
  // A channel was found to hold its row already from reads not yet confirmed.
  bool decidedUnconfirmed_ = false;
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
  // Every send begins with the confirmed reads of the used map, which catch an answer taken from
  // stray bytes without the long watch of the first answer.
  link.SetFirstAnswerWatched(false);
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
      if (const TransferEnd end = sender.Finish(); end != TransferEnd::Done)
        return Failed(outcome, end, link, sender, outcome.channel);
      outcome.end = TransferEnd::StoppedByUser;
      return outcome;
    }
  }
  if (const TransferEnd end = sender.Finish(); end != TransferEnd::Done)
    return Failed(outcome, end, link, sender, outcome.channel);
  return outcome;
}

}  // namespace kanalkit

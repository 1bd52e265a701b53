#include "transfer/upload.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "link/channel_memory.h"
#include "table/row_plan.h"
#include "table/table_reading.h"
#include "table/text_rules.h"
#include "transfer/progress.h"

namespace kanalkit {

namespace {

enum class ChannelChange { Written, Unchanged, Cleared };

Keeping KeepingOf(SendRule rule) {
  return rule == SendRule::KeepUncarried ? Keeping::KeepUncarried : Keeping::WriteEveryRow;
}

// Sends one row's channel under the send's rule and says what that changed.
class ChannelSender {
 public:
  // afterMapRead: called after each map the send reads (each once, when a row first needs it).
  ChannelSender(ChannelMemory& memory, SendRule rule, std::function<void()> afterMapRead)
      : memory_(memory), keeping_(KeepingOf(rule)), afterMapRead_(std::move(afterMapRead)) {}

  // True when the send ended in a read: nothing of that row's channel was written.
  bool EndedInARead() const { return endedInARead_; }

  // A row that a later row of its channel overrides: nothing is read or written now; the
  // deciding row sends what all of them in order leave (AfterSend), so that a clear, another
  // frequency or a split before it counts as if it had been sent.
  void Fold(const RowPlan& plan) {
    rows_[static_cast<std::size_t>(plan.channel)].push_back(EffectOf(plan));
  }

  TransferEnd Send(const RowPlan& plan, ChannelChange& change) {
    const int n = plan.channel;
    change = ChannelChange::Unchanged;
    if (const TransferEnd end = ReadMaps(plan); end != TransferEnd::Done) return end;
    if (keeping_ == Keeping::WriteEveryRow && plan.action == RowAction::Clear) {
      // Writing every row clears every channel a row clears, as it always did.
      if (memory_.Map()->InUse(n) && !UsedMap::AlwaysInUse(n)) change = ChannelChange::Cleared;
      return EndOf(memory_.ClearChannel(n));
    }
    std::vector<ChannelRowEffect>& rows = rows_[static_cast<std::size_t>(n)];
    rows.push_back(EffectOf(plan));
    const bool filled = memory_.FilledMap() && memory_.FilledMap()->InUse(n);
    HeldChannel held{memory_.Map()->InUse(n), filled, {}, {}};
    ChannelAfterSend after;
    const TransferEnd end = WriteConfirmed(held, [&](HeldChannel& h) -> std::optional<WritePlan> {
      for (after = AfterSend(h, rows, keeping_); !after.Settled();
           after = AfterSend(h, rows, keeping_)) {
        // The rule asks only for bytes not known yet; asked again, it would never settle.
        if ((after.needed & ~h.known).none()) {
          readEnd_ = TransferEnd::ProgramError;
          return std::nullopt;
        }
        if (ReadHeld(n, h, after.needed) != TransferEnd::Done) return std::nullopt;
      }
      return memory_.PlanSend(n, after);
    });
    rows = {};
    if (after.Clears()) {
      change = ChannelChange::Cleared;
    } else if (after.Changes()) {
      change = ChannelChange::Written;
    }
    return end;
  }

  // At the end of the send: nothing read is left unconfirmed (a guard: every decision confirms
  // its reads).
  TransferEnd Finish() {
    const MemoryStatus status = memory_.ConfirmReads();
    if (status == MemoryStatus::Ok) return TransferEnd::Done;
    return ReadFailed(status);
  }

 private:
  static ChannelRowEffect EffectOf(const RowPlan& plan) {
    return {plan.action == RowAction::Clear, plan.image};
  }

  // Reads what a channel's write is made from and plans it; the reads are confirmed before
  // anything is written or a channel is found to hold its rows already, and made once more
  // from what was known before when they are not; a second failure ends the send.
  using Planner = std::function<std::optional<WritePlan>(HeldChannel&)>;
  TransferEnd WriteConfirmed(HeldChannel& held, const Planner& plan) {
    const HeldChannel before = held;
    for (int tries = 1;; ++tries) {
      const std::optional<WritePlan> write = plan(held);
      if (!write) return readEnd_;
      const MemoryStatus status = memory_.ConfirmReads();
      if (status == MemoryStatus::Ok)
        return write->Empty() ? TransferEnd::Done : EndOf(memory_.Run(*write));
      if (status != MemoryStatus::Garbled || tries == 2) return ReadFailed(status);
      held = before;
    }
  }

  // The used map, read once when the first row needs it; the filled map once a row writes (a
  // record in a slot never filled is written whole and the slot marked filled).
  TransferEnd ReadMaps(const RowPlan& plan) {
    if (!memory_.Map()) {
      if (const MemoryStatus status = memory_.ReadUsedMap(); status != MemoryStatus::Ok)
        return ReadFailed(status);
      afterMapRead_();
    }
    if (plan.action == RowAction::Write && !memory_.FilledMap()) {
      if (const MemoryStatus status = memory_.ReadFilledMap(); status != MemoryStatus::Ok)
        return ReadFailed(status);
      afterMapRead_();
    }
    return TransferEnd::Done;
  }
  // The wanted bytes of channel n's record that held does not know yet.
  TransferEnd ReadHeld(int n, HeldChannel& held, RecordBytes wanted) {
    if ((wanted & ~held.known).none()) return TransferEnd::Done;
    const MemoryStatus status = memory_.ReadRecordBytes(n, wanted, held.record, held.known);
    return status == MemoryStatus::Ok ? TransferEnd::Done : ReadFailed(status);
  }
  TransferEnd ReadFailed(MemoryStatus status) {
    endedInARead_ = true;
    readEnd_ = EndOf(status);
    return readEnd_;
  }

  ChannelMemory& memory_;
  Keeping keeping_;
  std::function<void()> afterMapRead_;
  bool endedInARead_ = false;
  TransferEnd readEnd_ = TransferEnd::Done;
  // The rows of each channel not sent yet, in order: those a later row overrides.
  std::array<std::vector<ChannelRowEffect>, ChannelCount + 1> rows_{};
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
  UploadProgress progress(link, memory, view, survey, KeepingOf(rule));
  long lineNumber = 0;
  ChannelSender sender(memory, rule, [&] { progress.AfterMapRead(lineNumber); });
  RowPlan plan;
  while (reading.Next(line, plan)) {
    lineNumber = reading.LineNumber();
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
          if (rule == SendRule::KeepUncarried) sender.Fold(plan);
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
    progress.AfterLine(lineNumber, sent);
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

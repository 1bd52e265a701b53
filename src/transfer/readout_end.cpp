#include "transfer/readout_end.h"

#include <utility>

#include "transfer/record_files.h"

namespace kanalkit {

namespace {

TransferOutcome Failed(TransferOutcome outcome, std::string problem) {
  outcome.end = TransferEnd::FileError;
  outcome.problem = std::move(problem);
  return outcome;
}

}  // namespace

TransferOutcome FinishReadout(TableFile& table, const ChannelMemoryImage& read,
                              TransferOutcome outcome) {
  if (outcome.end != TransferEnd::Done) return outcome;
  if (!table.Close(true)) return Failed(std::move(outcome), table.Problem());
  if (std::string problem = WriteRecordFile(read, table.Written()); !problem.empty())
    return Failed(std::move(outcome), std::move(problem));
  return outcome;
}

}  // namespace kanalkit

/*
 * Closes a complete readout's table, then writes its record file; the first failure turns the
 * outcome into FileError and skips what follows.
 */
#include "transfer/readout_end.h"

#include <utility>

#include "transfer/record_files.h"

namespace kanalkit {

namespace {

TransferOutcome FileError(TransferOutcome outcome, const Result<>& failure) {
  outcome.end = TransferEnd::FileError;
  outcome.problem = failure.error();
  return outcome;
}

}  // namespace

TransferOutcome FinishReadout(TableFile& table, const ChannelMemoryImage& read,
                              TransferOutcome outcome) {
  if (outcome.end != TransferEnd::Done) return outcome;
  if (Result<> closed = table.Close(true); !closed) return FileError(std::move(outcome), closed);
  // Close leaves the fingerprint as it was, so Written() still gives the finished table's length
  // and checksum for the record file.
  if (Result<> written = WriteRecordFile(read, table.Written()); !written)
    return FileError(std::move(outcome), written);
  return outcome;
}

}  // namespace kanalkit

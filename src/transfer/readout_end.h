// The end of a readout that ran to its end: the table closed and put on disk, then the record
// file written beside it, before anything tells the user the table is saved. A readout that
// ended otherwise is left as it is: the end of the program closes its table with the record of
// what it holds.
#pragma once

#include "table/record_file.h"
#include "transfer/table_files.h"
#include "transfer/transfer_view.h"

namespace kanalkit {

// outcome as the readout gave it; a FileError with the message when the table or the record
// file could not be written. Only a complete readout leaves its bytes: a record file is a
// whole backup or none.
TransferOutcome FinishReadout(TableFile& table, const ChannelMemoryImage& read,
                              TransferOutcome outcome);

}  // namespace kanalkit

// Recognises what an unfinished readout leaves in the table file, so that such a file is
// removed rather than kept as the backup in place of the last complete table or the user's
// own. Reads the bytes once and holds none of them.
#pragma once

#include "platform/files.h"

namespace kanalkit {

// True when the bytes are exactly the start of what a readout writes and end before its
// 210th row is complete: the header line, then the rows of channels 001, 002, ... in order,
// each 44 characters and CR LF with the kind, number, marks and separators where the readout
// puts them. A last line cut short counts too (a readout stopped by a full disk or a signal
// leaves one), and so does an empty file: none of them holds anything the user made. A
// complete table, an edited one and any other text give false.
bool IsUnfinishedReadout(ByteSource& source);

}  // namespace kanalkit

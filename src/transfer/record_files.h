// The record file beside the table on disk: written after a complete readout, read for a
// restore. The format is table/record_file.h.
#pragma once

#include <string>

#include "base/expected.h"
#include "table/record_file.h"
#include "table/unfinished_readout.h"

namespace kanalkit {

// Writes KANALKIT.MEM for the table just written (its fingerprint), at once or not at all.
// A failure's reason is the whole message for the user.
Result<> WriteRecordFile(ChannelMemoryImage image, const TableFingerprint& table);

// Reads a record file for a restore; a failure's reason is the message.
Result<ChannelMemoryImage> ReadRecordFile(const std::string& path);

}  // namespace kanalkit

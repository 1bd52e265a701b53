// The record file beside the table on disk: written after a complete readout, read for a
// restore. The format is table/record_file.h.
#pragma once

#include <string>

#include "table/record_file.h"
#include "table/unfinished_readout.h"

namespace kanalkit {

// Writes KANALKIT.MEM for the table just written (its fingerprint), at once or not at all.
// Empty on success, else the whole message for the user.
std::string WriteRecordFile(ChannelMemoryImage image, const TableFingerprint& table);

// Reads a record file for a restore; empty on success, else the message.
std::string ReadRecordFile(const std::string& path, ChannelMemoryImage& image);

}  // namespace kanalkit

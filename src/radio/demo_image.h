// The demo radio's memory: a channel table written into a memory image as an upload of that
// table would store it, and the demo channels that come with the program. Shared by
// kanalkit-make-image (the simulator's demo image) and `kanalkit --demo`.
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"
#include "radio/radio_memory.h"

namespace kanalkit {

// tools/demo-image/demo_channels.csv, built into the program.
std::string_view DemoChannelsTable();

// Fills the image (all zero first) with the records and used-map bits of the table's rows,
// encoded by the program's own codec. The header line is skipped as the upload skips it. A row
// the upload would refuse, or a channel listed twice, is an error naming the line: a typo in
// the table, not a channel. name is the table's name for the messages.
bool MakeDemoImage(ByteSource& table, const std::string& name, sim::MemoryImage& image,
                   std::string& error);

}  // namespace kanalkit

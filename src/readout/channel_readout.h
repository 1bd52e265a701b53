// "Vom FT857D lesen": walks the channel-used map and the records of the channels in use, and
// writes the channel table KANALKIT.CSV row by row, each row also into the window.
#pragma once

#include "codec/record_layout.h"

namespace kanalkit {

// Before the new table is created, an existing one is kept under this extension.
inline constexpr const char* TableBackupExtension = ".BAK";
inline constexpr const char* TableExtension = ".CSV";

void ReadAllChannels();
// The 28 record bytes of channel n, one exchange each; any key taken meanwhile ends the program.
ChannelRecord ReadChannelRecord(int n);
// Closes the table file; called by the end of the program.
void CloseTableFile();

}  // namespace kanalkit

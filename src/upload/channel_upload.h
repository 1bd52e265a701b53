// "Zum FT857D senden": the user picks a table, and its rows are written into the radio's channels
// one after the other, each guarded by the channel-used map. Rows the radio must not get are
// refused, shown, and summed up at the end.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "codec/record_layout.h"

namespace kanalkit {

void SendAllChannels();
// One row: clear the channel's map bit, write the record pairs, set the bit again.
void WriteChannelRecord(int n, const ChannelRecord& image, bool incomplete);

// The channel number of field 3 when it is a whole number from 1 to 210.
std::optional<int> ChannelNumberOf(std::string_view field);

// The only writes the upload may send: the channel-used map and the record pairs of channels
// 1 to 210 (bytes 0 to 5 and 12 to 27). Any other address is refused.
bool IsChannelMemoryWrite(int address);

// The path picked in the file dialog: the title and the single filter the dialog shows.
inline constexpr const char* TableDialogTitle = "Fileselect";
inline constexpr const char* TableDialogFilter = "FT_*.CSV";

}  // namespace kanalkit

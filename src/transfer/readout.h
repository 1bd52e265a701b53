// "Vom FT857D lesen": walks the channel-used map and the records of the channels in use, and
// writes the channel table row by row into its sink, each row also into the window.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.h"
#include "link/cat_link.h"
#include "table/record_file.h"
#include "transfer/transfer_view.h"

namespace kanalkit {

// Where the rows go: every line is complete in the file when WriteLine returns.
// A failure's reason is the whole message for the user.
class TableSink {
 public:
  virtual ~TableSink() = default;
  virtual Result<> WriteLine(std::string_view line) = 0;
  // Keeps only the first lines written: the rows after them came from answers that failed a
  // later check.
  virtual Result<> CutBack(std::size_t lines) = 0;
};

// With read, the map bytes and the records of the channels in use are kept there as they were
// read (the record file's content); it costs no exchange. Whatever ends the readout, the table
// holds only rows whose answers were confirmed.
TransferOutcome ReadAllChannels(CatLink& link, TableSink& table, TransferView& view,
                                ChannelMemoryImage* read = nullptr);

}  // namespace kanalkit

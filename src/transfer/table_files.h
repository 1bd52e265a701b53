// The table files of the transfers: the readout's new KANALKIT.CSV with the previous one kept,
// and the table the user picked for an upload.
#pragma once

#include <string>

#include "platform/files.h"
#include "table/deciding_rows.h"
#include "table/unfinished_readout.h"
#include "transfer/readout.h"

namespace kanalkit {

class TableFile final : public TableSink {
 public:
  // Keeps the previous table as KANALKIT.BAK (and a different KANALKIT.BAK as KANALKIT.BK2),
  // unless it is exactly what an interrupted readout left, then creates a new KANALKIT.CSV.
  // Empty on success, else the whole message for the user (Windows-1252).
  std::string Create();
  bool WriteLine(std::string_view line) override;
  std::string Problem() const override;
  // False when a write or the close failed. A table that is not complete gets its record
  // beside it, so that the next readout may remove it without a backup.
  bool Close(bool complete);
  bool IsOpen() const { return file_.IsOpen(); }
  // Length and CRC-32 of what was written: ties the record file to this table.
  const TableFingerprint& Written() const { return written_; }

 private:
  OutputFile file_;
  TableFingerprint written_;
};

// Opens a table picked for an upload; empty on success, else the message for the user.
std::string OpenTableSource(const std::string& path, InputFile& file);

// Lines in the file as the upload reads them, for the status line; nothing kept.
long CountLines(const std::string& path);
// The upload's first pass over the file: its lines and the row that decides each channel.
// Nothing of a file that does not open.
TableSurvey SurveyTableFile(const std::string& path);

}  // namespace kanalkit

// The table files of the transfers: the readout's new KANALKIT.CSV with every earlier table
// kept, and the table the user picked for an upload.
#pragma once

#include <string>
#include <vector>

#include "base/expected.h"
#include "folder/table_generations.h"
#include "platform/files.h"
#include "table/deciding_rows.h"
#include "table/unfinished_readout.h"
#include "transfer/readout.h"

namespace kanalkit {

class TableFile final : public TableSink {
 public:
  TableFile() : TableFile(SystemFolder()) {}
  explicit TableFile(FolderChanges& folder) : folder_(folder) {}

  // Writes the record that a readout is under way, makes way for the new table as above, then
  // creates a new KANALKIT.CSV. A failure's reason is the whole message for the user; without
  // the record nothing is moved.
  Result<> Create();
  Result<> WriteLine(std::string_view line) override;
  Result<> CutBack(std::size_t lines) override;
  // Fails when a write or the close failed. A complete table is put on disk and its record
  // removed; one that is not gets the record of what it holds, so that the next readout may
  // remove it without a backup.
  Result<> Close(bool complete);
  bool IsOpen() const { return file_.IsOpen(); }
  // What the table's bytes are so far.
  const TableFingerprint& Written() const { return written_; }
  // Where the tables went that Create moved out of the way, for the closing box (each
  // sentence on a line of its own); empty when none went to a new name.
  std::string MovedNote() const;

 private:
  // Why a write, cut or close failed.
  static std::string WriteProblem(SystemError error);

  FolderChanges& folder_;
  TableGenerations generations_{folder_};
  OutputFile file_;
  TableFingerprint written_;
  std::vector<TableFingerprint> lineEnds_;  // written_ after each line
};

// Opens a table picked for an upload; a failure's reason is the message for the user.
Result<> OpenTableSource(const std::string& path, InputFile& file);

// Lines in the file as the upload reads them, for the status line; nothing kept.
long CountLines(const std::string& path);
// The upload's first pass over the file: its lines and the row that decides each channel.
// Nothing of a file that does not open.
TableSurvey SurveyTableFile(const std::string& path);

}  // namespace kanalkit

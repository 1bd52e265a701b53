#include "transfer/table_files.h"

#include <cerrno>

#include "platform/cp1252.h"
#include "table/record_file.h"
#include "table/table_format.h"
#include "table/table_reading.h"
#include "table/unfinished_readout.h"

namespace kanalkit {

namespace {

// Holds at most this much of the record: it is three short lines.
constexpr std::size_t LongestRecord = 128;

std::string ReadRecord() {
  InputFile file;
  std::string record;
  if (!file.Open(UnfinishedRecordName)) return record;
  for (int byte = file.Next(); byte >= 0 && record.size() <= LongestRecord; byte = file.Next()) {
    record.push_back(static_cast<char>(byte));
  }
  return record;
}

// True only for a plain file that is byte for byte what the last interrupted readout left, as
// its record says; a link, and any file without a matching record, is someone's table.
bool LeftByInterruptedReadout(const std::string& fileName) {
  if (KindOfName(fileName) != NameKind::PlainFile) return false;
  const std::string record = ReadRecord();
  InputFile file;
  return !record.empty() && file.Open(fileName) && MatchesUnfinishedRecord(file, record);
}

bool SameBytes(const std::string& a, const std::string& b) {
  InputFile first;
  InputFile second;
  if (!first.Open(a) || !second.Open(b)) return false;
  for (;;) {
    const int x = first.Next();
    if (x != second.Next()) return false;
    if (x < 0) return first.ErrorNumber() == 0 && second.ErrorNumber() == 0;
  }
}

// A table's record file goes where the table goes; one that would be left beside another table
// is removed. It holds its table's checksum, so a failure here is never harmful: a record file
// beside the wrong table is not taken for its bytes.
void MoveRecordFile(const std::string& fromTable, const std::string& toTable) {
  const std::string from = RecordFileNameOf(fromTable);
  const std::string to = RecordFileNameOf(toTable);
  if (KindOfName(from) != NameKind::Missing) {
    (void)RenameName(from, to);
  } else if (KindOfName(to) != NameKind::Missing) {
    (void)RemoveName(to);
  }
}

// The table becomes the backup; a different backup already there becomes the older one, so
// that a readout never costs the user a table. 0 or the error number.
int KeepAsBackup(const std::string& fileName) {
  const NameKind backup = KindOfName(TableBackupName);
  if ((backup == NameKind::PlainFile || backup == NameKind::Link) &&
      !SameBytes(fileName, TableBackupName)) {
    if (const int error = RenameName(TableBackupName, TableOlderBackupName); error != 0)
      return error;
    MoveRecordFile(TableBackupName, TableOlderBackupName);
  }
  const int error = RenameName(fileName, TableBackupName);
  // The same bytes as the backup: the backup's record file serves both.
  if (error == 0 && KindOfName(RecordFileNameOf(fileName)) != NameKind::Missing)
    MoveRecordFile(fileName, TableBackupName);
  return error;
}

std::string TableProblem(const std::string& what, const std::string& reason) {
  return "Die Tabelle " + std::string(TableFileName) + " kann nicht " + what + ": " + reason;
}

}  // namespace

std::string TableFile::Create() {
  const std::string fileName = TableFileName;
  switch (KindOfName(fileName)) {
    case NameKind::Missing:
      break;
    case NameKind::PlainFile:
    case NameKind::Link: {
      // The previous table is moved, never copied or written through: a link moves with its
      // name. Only what an interrupted readout left is removed instead, so that the backups
      // keep the last complete table and the user's own.
      const bool unfinished = LeftByInterruptedReadout(fileName);
      const int error = unfinished ? RemoveName(fileName) : KeepAsBackup(fileName);
      // An interrupted readout writes no record file: one beside its table is another's.
      if (unfinished && error == 0 && KindOfName(RecordFileNameOf(fileName)) != NameKind::Missing)
        (void)RemoveName(RecordFileNameOf(fileName));
      if (error != 0) {
        return "Die alte Tabelle " + fileName + " kann nicht nach " + TableBackupName +
               " gesichert werden: " + ErrorReason(error);
      }
      break;
    }
    case NameKind::Folder:
      return TableProblem("angelegt werden", ErrorReason(EISDIR));
    case NameKind::Fifo:
    case NameKind::Device:
    case NameKind::Other:
      // Not a table: nothing to keep, and nothing the program may replace.
      return TableProblem("angelegt werden", ErrorReason(ErrorNotPlainFile));
  }
  // The record spoke of the table just handled; a new one is written if this readout too is
  // interrupted. Without one, the next readout keeps the table as a backup: the safe side.
  if (KindOfName(UnfinishedRecordName) != NameKind::Missing) (void)RemoveName(UnfinishedRecordName);
  std::string reason;
  if (!file_.CreateNew(fileName, &reason)) return TableProblem("angelegt werden", reason);
  written_ = TableFingerprint{};
  return {};
}

bool TableFile::WriteLine(std::string_view line) {
  if (!file_.WriteLine(line)) return false;
  written_.Add(line);
  written_.Add("\r\n");
  return true;
}

std::string TableFile::Problem() const {
  return TableProblem("geschrieben werden", ErrorReason(file_.ErrorNumber()));
}

bool TableFile::Close(bool complete) {
  if (!file_.IsOpen()) return true;
  const bool closed = file_.Close();
  // A failed write may have left bytes not counted: the record then matches nothing, and the
  // file is kept as a backup.
  if (!complete) (void)WriteFileAtomically(UnfinishedRecordName, UnfinishedRecordText(written_));
  return closed;
}

std::string OpenTableSource(const std::string& path, InputFile& file) {
  std::string reason;
  if (!FileExists(path)) {
    reason = ErrorReason(ENOENT);
  } else if (!IsRegularFile(path)) {
    // A folder, a device or a pipe is no table, and the last two would never end.
    reason = ErrorReason(ErrorNotPlainFile);
  } else if (!file.Open(path)) {
    reason = ErrorReason(errno);
  }
  if (reason.empty()) return {};
  return Utf8ToCp1252("Die Tabelle kann nicht geöffnet werden: ") + reason;
}

long CountLines(const std::string& path) {
  InputFile file;
  return file.Open(path) ? CountTableLines(file) : 0;
}

TableSurvey SurveyTableFile(const std::string& path) {
  InputFile file;
  return file.Open(path) ? SurveyTable(file) : TableSurvey{};
}

}  // namespace kanalkit

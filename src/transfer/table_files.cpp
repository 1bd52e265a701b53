#include "transfer/table_files.h"

#include <cerrno>

#include "platform/cp1252.h"
#include "table/table_format.h"
#include "table/unfinished_readout.h"

namespace kanalkit {

namespace {

// True when the file is what an unfinished readout leaves; read through a link only when it
// leads to a plain file, so that a device or a pipe is never read.
bool HoldsUnfinishedReadout(const std::string& fileName) {
  InputFile file;
  return file.Open(fileName) && IsUnfinishedReadout(file);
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
      // name. What an unfinished readout left is removed instead, so that the backup keeps
      // the last complete table or the user's own.
      const bool unfinished = HoldsUnfinishedReadout(fileName);
      const int error = unfinished ? RemoveName(fileName) : RenameName(fileName, TableBackupName);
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
  std::string reason;
  if (!file_.CreateNew(fileName, &reason)) return TableProblem("angelegt werden", reason);
  return {};
}

bool TableFile::WriteLine(std::string_view line) { return file_.WriteLine(line); }

std::string TableFile::Problem() const {
  return TableProblem("geschrieben werden", ErrorReason(file_.ErrorNumber()));
}

bool TableFile::Close() { return file_.Close(); }

std::string OpenTableSource(const std::string& path, InputFile& file) {
  std::string reason;
  if (!FileExists(path)) {
    reason = ErrorReason(ENOENT);
  } else if (!IsRegularFile(path)) {
    // A folder, a device or a pipe is no table, and the last two would never end.
    reason = Utf8ToCp1252("keine gewöhnliche Datei");
  } else if (!file.Open(path)) {
    reason = ErrorReason(errno);
  }
  if (reason.empty()) return {};
  return Utf8ToCp1252("Die Tabelle kann nicht geöffnet werden: ") + reason;
}

long CountLines(const std::string& path) {
  InputFile file;
  if (!file.Open(path)) return 0;
  long lines = 0;
  int last = '\n';
  for (int c = file.Next(); c >= 0; c = file.Next()) {
    if (c == '\n') ++lines;
    last = c;
  }
  return last == '\n' || last == 26 ? lines : lines + 1;
}

}  // namespace kanalkit

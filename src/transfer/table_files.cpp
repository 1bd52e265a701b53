#include "transfer/table_files.h"

#include <cerrno>

#include "platform/cp1252.h"
#include "table/table_format.h"

namespace kanalkit {

namespace {

// True when the table holds a line after its first: a table of a failed readout holds only
// the header and must not replace a backup that still has the user's rows. Scans bytes, so a
// table of any size costs no memory.
bool HasRows(const std::string& fileName) {
  InputFile file;
  if (!file.Open(fileName)) return true;  // let the copy report why it cannot read it
  int c = file.Next();
  while (c >= 0 && c != '\n') c = file.Next();
  if (c < 0) return false;
  c = file.Next();
  return c >= 0 && !(c == 26 && file.Next() < 0);
}

std::string TableProblem(const std::string& what, const std::string& reason) {
  return "Die Tabelle " + std::string(TableFileName) + " kann nicht " + what + ": " + reason;
}

}  // namespace

std::string TableFile::Create() {
  const std::string fileName = TableFileName;
  // Keeps the user's edited table: a readout started by mistake would otherwise destroy it.
  // Only a table is kept: a name linked to a device has nothing to keep and no end.
  if (IsRegularFile(fileName) && HasRows(fileName)) {
    std::string reason;
    if (!CopyFile(fileName, TableBackupName, &reason)) {
      return "Die alte Tabelle " + fileName + " kann nicht nach " + TableBackupName +
             " gesichert werden: " + reason;
    }
  }
  std::string reason;
  if (!file_.Create(fileName, &reason)) return TableProblem("angelegt werden", reason);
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

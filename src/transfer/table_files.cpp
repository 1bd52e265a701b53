#include "transfer/table_files.h"

#include <cerrno>

#include "table/table_format.h"
#include "table/table_reading.h"
#include "table/unfinished_readout.h"
#include "transfer/file_reading.h"

namespace kanalkit {

namespace {

std::string TableProblem(const std::string& what, const std::string& reason) {
  return "Die Tabelle " + std::string(TableFileName) + " kann nicht " + what + ": " + reason;
}

// What the user can do about a folder the program cannot change.
std::string WhatToDo(int error) {
  switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
      return "Schaffen Sie Platz auf dem Datenträger und lesen Sie dann noch einmal.";
    case EACCES:
    case EPERM:
    case EROFS:
      return "Heben Sie den Schreibschutz auf oder starten Sie KANALKIT in einem Ordner, in dem "
             "Sie Dateien anlegen dürfen.";
    case EBUSY:
      return "Schließen Sie das Programm, das die Datei geöffnet hat, und lesen Sie dann noch "
             "einmal.";
    default:
      return "Prüfen Sie den Ordner und lesen Sie dann noch einmal.";
  }
}

}  // namespace

Result<> TableFile::Create() {
  const std::string fileName = TableFileName;
  const NameKind kind = KindOfName(fileName);
  switch (kind) {
    case NameKind::Missing:
    case NameKind::PlainFile:
    case NameKind::Link:
      break;
    case NameKind::Folder:
      return Failed(TableProblem("angelegt werden", ErrorReason(EISDIR)));
    case NameKind::Fifo:
    case NameKind::Device:
    case NameKind::Other:
      // Not a table: nothing to keep, and nothing the program may replace.
      return Failed(TableProblem("angelegt werden", ErrorReason(ErrorNotPlainFile)));
  }
  const PreviousTable previous =
      kind == NameKind::Missing ? PreviousTable::Table : ClassifyTable(kind);
  // On disk before anything moves: however this readout ends, the next one knows that what it
  // leaves under the table's name is no table of the user's.
  if (const SystemResult written = folder_.WriteAtomically(
          UnfinishedRecordName, UnderWayRecordText(NameIdentity(fileName), previous));
      !written) {
    return Failed(std::string("Das Lesen beginnt nicht: ") + UnfinishedRecordName +
                  " kann nicht geschrieben werden: " + ErrorReason(written.error()) +
                  ".\nKeine Tabelle wurde verschoben oder verändert. " +
                  WhatToDo(written.error().number));
  }
  if (const SystemResult made = generations_.MakeWay(previous); !made) {
    return Failed("Die alte Tabelle " + fileName + " kann nicht nach " + TableBackupName +
                  " gesichert werden: " + ErrorReason(made.error()) +
                  ".\nEs wurde nichts gelesen; keine Tabelle ist verloren. " +
                  WhatToDo(made.error().number));
  }
  if (const SystemResult created = folder_.CreateNew(file_, fileName); !created)
    return Failed(TableProblem("angelegt werden", ErrorReason(created.error())));
  written_ = TableFingerprint{};
  lineEnds_.clear();
  return {};
}

Result<> TableFile::WriteLine(std::string_view line) {
  if (const SystemResult written = folder_.WriteLine(file_, line); !written)
    return Failed(WriteProblem(written.error()));
  written_.Add(line);
  written_.Add("\r\n");
  lineEnds_.push_back(written_);
  return {};
}

Result<> TableFile::CutBack(std::size_t lines) {
  if (lines >= lineEnds_.size()) return {};
  const TableFingerprint kept = lines == 0 ? TableFingerprint{} : lineEnds_[lines - 1];
  if (const SystemResult cut = folder_.CutTo(file_, kept.Length()); !cut)
    return Failed(WriteProblem(cut.error()));
  written_ = kept;
  lineEnds_.resize(lines);
  return {};
}

std::string TableFile::WriteProblem(SystemError error) {
  return TableProblem("geschrieben werden", ErrorReason(error));
}

Result<> TableFile::Close(bool complete) {
  if (!file_.IsOpen()) return {};
  const bool failed = file_.WriteFailed();
  const SystemResult closing = folder_.Close(file_);
  const bool closed = closing.has_value();
  if (complete && closed) {
    // The table is on disk: only now may the record that a readout is under way go.
    (void)folder_.Remove(UnfinishedRecordName);
  } else if (!failed && closed) {
    // If even this record cannot be written, the one of the readout under way stays, and the
    // next readout keeps the file aside.
    (void)folder_.WriteAtomically(UnfinishedRecordName, UnfinishedRecordText(written_));
  }
  // After a failed write the file may end in part of a line no fingerprint counts: the record
  // of the readout under way stays, so the next readout keeps the file aside, never as a table.
  if (!closed) return Failed(WriteProblem(closing.error()));
  return {};
}

std::string TableFile::MovedNote() const { return generations_.MovedNote(); }

Result<> OpenTableSource(const std::string& path, InputFile& file) {
  if (Result<> opened = OpenForReading(path, file); !opened)
    return Failed("Die Tabelle kann nicht geöffnet werden: " + opened.error());
  return {};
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

#include "transfer/table_files.h"

#include <cerrno>

#include "table/chirp_image.h"
#include "table/record_file.h"
#include "table/table_format.h"
#include "table/table_reading.h"
#include "table/unfinished_readout.h"

namespace kanalkit {

namespace {

// Holds at most this much of the record: it is four short lines.
constexpr std::size_t LongestRecord = 256;
// Names tried for one minute's tables before giving up.
constexpr int MostNamesPerMinute = 9999;

// The files that belong to a table and go wherever it goes.
using CompanionName = std::string (*)(std::string_view table);
constexpr CompanionName Companions[] = {RecordFileNameOf, ImageFileNameOf};

bool Exists(const std::string& name) { return KindOfName(name) != NameKind::Missing; }

std::string ReadRecord() {
  InputFile file;
  std::string record;
  if (!file.Open(UnfinishedRecordName)) return record;
  for (int byte = file.Next(); byte >= 0 && record.size() <= LongestRecord; byte = file.Next()) {
    record.push_back(static_cast<char>(byte));
  }
  return record;
}

// What stands under the table's name, as the record beside it tells. A link, and any file the
// record does not speak of, is someone's table.
PreviousTable Classify(NameKind kind) {
  if (kind != NameKind::PlainFile) return PreviousTable::Table;
  const std::string text = ReadRecord();
  const UnfinishedRecord record = ParseUnfinishedRecord(text);
  switch (record.kind) {
    case UnfinishedRecord::Kind::None:
      break;
    case UnfinishedRecord::Kind::Interrupted: {
      InputFile file;
      if (file.Open(TableFileName) && MatchesUnfinishedRecord(file, text))
        return PreviousTable::Leftover;
      break;
    }
    case UnfinishedRecord::Kind::UnderWay:
      // Still the file the last readout found, unchanged: what it was then, it is now. Any
      // other file was written after that readout began, by the readout, which then ended
      // without a word.
      return NameIdentity(TableFileName) == record.previous ? record.previousKind
                                                            : PreviousTable::Fragment;
  }
  return PreviousTable::Table;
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

bool IsGeneration(const std::string& name) {
  const std::string prefix = GenerationPrefix;
  return name.size() > prefix.size() + 4 && name.compare(0, prefix.size(), prefix) == 0 &&
         name.compare(name.size() - 4, 4, ".CSV") == 0;
}

// A plain file of the folder, other than the name, that holds the same bytes: then the name
// may go without a table being lost. Links are left out, their targets may change.
bool BytesKeptElsewhere(const std::string& name, const std::string& sameBytesAs) {
  if (KindOfName(name) != NameKind::PlainFile) return false;
  const auto keeps = [&name](const std::string& other) {
    return !other.empty() && other != name && KindOfName(other) == NameKind::PlainFile &&
           !IsSameFile(name, other, Links::AsNames) && SameBytes(name, other);
  };
  if (keeps(sameBytesAs)) return true;
  for (const std::string& other : NamesInWorkingFolder()) {
    if (IsGeneration(other) && keeps(other)) return true;
  }
  return false;
}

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

std::string TableFile::FreshName(const std::string& stamp, const char* mark) const {
  const std::string base = GenerationPrefix + stamp + mark;
  for (int n = 1; n <= MostNamesPerMinute; ++n) {
    const std::string name = base + (n > 1 ? "-" + std::to_string(n) : "") + ".CSV";
    bool free = !Exists(name);
    for (const CompanionName companionOf : Companions) free = free && !Exists(companionOf(name));
    if (free) return name;
  }
  return {};
}

// A record file whose table is not (or no longer) beside it: kept under a new name of its own,
// so that the file to take its place does not replace it.
int TableFile::KeepCompanion(const std::string& table, CompanionName companionOf) {
  const std::string name = companionOf(table);
  if (!Exists(name)) return 0;
  const std::string kept = FreshName(ModificationStamp(name), "");
  if (kept.empty()) return EEXIST;
  return folder_.Rename(name, companionOf(kept));
}

// The table first, then its companions: a companion left behind by a stop in between is kept
// aside by the next readout, never paired with another table.
int TableFile::MoveTable(const std::string& from, const std::string& to) {
  if (Exists(to)) return EEXIST;
  for (const CompanionName companionOf : Companions) {
    if (const int error = KeepCompanion(to, companionOf); error != 0) return error;
  }
  if (const int error = folder_.Rename(from, to); error != 0) return error;
  for (const CompanionName companionOf : Companions) {
    if (!Exists(companionOf(from))) continue;
    if (const int error = folder_.Rename(companionOf(from), companionOf(to)); error != 0)
      return error;
  }
  return 0;
}

int TableFile::KeepAside(const std::string& name, const char* mark, const std::string& sameBytesAs,
                         std::string* keptAs) {
  // A read-only file Windows will not remove is kept like any other.
  if (BytesKeptElsewhere(name, sameBytesAs) && folder_.Remove(name) == 0) {
    for (const CompanionName companionOf : Companions) {
      if (const int error = KeepCompanion(name, companionOf); error != 0) return error;
    }
    return 0;
  }
  const std::string kept = FreshName(ModificationStamp(name), mark);
  if (kept.empty()) return EEXIST;
  if (const int error = MoveTable(name, kept); error != 0) return error;
  *keptAs = kept;
  return 0;
}

int TableFile::MakeWay(PreviousTable previous) {
  const std::string table = TableFileName;
  if (!Exists(table)) {
    for (const CompanionName companionOf : Companions) {
      if (const int error = KeepCompanion(table, companionOf); error != 0) return error;
    }
    return 0;
  }
  switch (previous) {
    case PreviousTable::Table:
      // Moved, never copied or written through: a link moves with its name.
      if (Exists(TableBackupName)) {
        if (const int error = KeepAside(TableBackupName, "", table, &olderKeptAs_); error != 0)
          return error;
      }
      return MoveTable(table, TableBackupName);
    case PreviousTable::Leftover:
      // Exactly what the last readout wrote and nobody changed since: it has no backup, so
      // that the backups keep the last complete table and the user's own.
      if (folder_.Remove(table) == 0) {
        for (const CompanionName companionOf : Companions) {
          if (const int error = KeepCompanion(table, companionOf); error != 0) return error;
        }
        return 0;
      }
      break;
    case PreviousTable::Fragment:
      break;
  }
  // Maybe edited since: kept, but never as the previous table.
  return KeepAside(table, FragmentMark, "", &fragmentKeptAs_);
}

std::string TableFile::Create() {
  const std::string fileName = TableFileName;
  olderKeptAs_.clear();
  fragmentKeptAs_.clear();
  const NameKind kind = KindOfName(fileName);
  switch (kind) {
    case NameKind::Missing:
    case NameKind::PlainFile:
    case NameKind::Link:
      break;
    case NameKind::Folder:
      return TableProblem("angelegt werden", ErrorReason(EISDIR));
    case NameKind::Fifo:
    case NameKind::Device:
    case NameKind::Other:
      // Not a table: nothing to keep, and nothing the program may replace.
      return TableProblem("angelegt werden", ErrorReason(ErrorNotPlainFile));
  }
  const PreviousTable previous = kind == NameKind::Missing ? PreviousTable::Table : Classify(kind);
  // On disk before anything moves: however this readout ends, the next one knows that what it
  // leaves under the table's name is no table of the user's.
  if (const int error = folder_.WriteAtomically(
          UnfinishedRecordName, UnderWayRecordText(NameIdentity(fileName), previous));
      error != 0) {
    return std::string("Das Lesen beginnt nicht: ") + UnfinishedRecordName +
           " kann nicht geschrieben werden: " + ErrorReason(error) +
           ".\nKeine Tabelle wurde verschoben oder verändert. " + WhatToDo(error);
  }
  if (const int error = MakeWay(previous); error != 0) {
    return "Die alte Tabelle " + fileName + " kann nicht nach " + TableBackupName +
           " gesichert werden: " + ErrorReason(error) +
           ".\nEs wurde nichts gelesen; keine Tabelle ist verloren. " + WhatToDo(error);
  }
  std::string reason;
  if (!folder_.CreateNew(file_, fileName, &reason)) return TableProblem("angelegt werden", reason);
  written_ = TableFingerprint{};
  lineEnds_.clear();
  return {};
}

bool TableFile::WriteLine(std::string_view line) {
  if (!folder_.WriteLine(file_, line)) return false;
  written_.Add(line);
  written_.Add("\r\n");
  lineEnds_.push_back(written_);
  return true;
}

bool TableFile::CutBack(std::size_t lines) {
  if (lines >= lineEnds_.size()) return true;
  const TableFingerprint kept = lines == 0 ? TableFingerprint{} : lineEnds_[lines - 1];
  if (!folder_.CutTo(file_, kept.Length())) return false;
  written_ = kept;
  lineEnds_.resize(lines);
  return true;
}

std::string TableFile::Problem() const {
  return TableProblem("geschrieben werden", ErrorReason(file_.ErrorNumber()));
}

bool TableFile::Close(bool complete) {
  if (!file_.IsOpen()) return true;
  const bool failed = file_.Failed();
  const bool closed = folder_.Close(file_);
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
  return closed;
}

std::string TableFile::MovedNote() const {
  std::string note;
  if (!olderKeptAs_.empty()) {
    note += "Die Tabelle davor ist jetzt in " + olderKeptAs_ + ".";
  }
  if (!fragmentKeptAs_.empty()) {
    if (!note.empty()) note += "\n";
    note += "Was ein abgebrochenes Lesen hinterließ, ist jetzt in " + fragmentKeptAs_ + ".";
  }
  return note;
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
  return "Die Tabelle kann nicht geöffnet werden: " + reason;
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

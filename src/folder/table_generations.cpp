#include "folder/table_generations.h"

#include <cerrno>

#include "table/chirp_image.h"
#include "table/record_file.h"
#include "table/table_format.h"

namespace kanalkit {

namespace {

// Holds at most this much of the record: it is four short lines.
constexpr std::size_t LongestRecord = 256;
// Names tried for one minute's tables before giving up.
constexpr int MostNamesPerMinute = 9999;

// The files that belong to a table and go wherever it goes.
constexpr TableGenerations::CompanionName Companions[] = {RecordFileNameOf, ImageFileNameOf};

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

}  // namespace

// What stands under the table's name, as the record beside it tells. A link, and any file the
// record does not speak of, is someone's table.
PreviousTable ClassifyTable(NameKind kind) {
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

std::string TableGenerations::FreshName(const std::string& stamp, const char* mark) const {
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
SystemResult TableGenerations::KeepCompanion(const std::string& table, CompanionName companionOf) {
  const std::string name = companionOf(table);
  if (!Exists(name)) return {};
  const std::string kept = FreshName(ModificationStamp(name), "");
  if (kept.empty()) return Failed(EEXIST);
  return folder_.Rename(name, companionOf(kept));
}

SystemResult TableGenerations::KeepCompanions(const std::string& table) {
  for (const CompanionName companionOf : Companions) {
    if (SystemResult kept = KeepCompanion(table, companionOf); !kept) return kept;
  }
  return {};
}

// The table first, then its companions: a companion left behind by a stop in between is kept
// aside by the next readout, never paired with another table.
SystemResult TableGenerations::MoveTable(const std::string& from, const std::string& to) {
  if (Exists(to)) return Failed(EEXIST);
  if (SystemResult kept = KeepCompanions(to); !kept) return kept;
  if (SystemResult moved = folder_.Rename(from, to); !moved) return moved;
  for (const CompanionName companionOf : Companions) {
    if (!Exists(companionOf(from))) continue;
    if (SystemResult moved = folder_.Rename(companionOf(from), companionOf(to)); !moved)
      return moved;
  }
  return {};
}

SystemResult TableGenerations::KeepAside(const std::string& name, const char* mark,
                                         const std::string& sameBytesAs, std::string* keptAs) {
  // A read-only file Windows will not remove is kept like any other.
  if (BytesKeptElsewhere(name, sameBytesAs) && folder_.Remove(name)) return KeepCompanions(name);
  const std::string kept = FreshName(ModificationStamp(name), mark);
  if (kept.empty()) return Failed(EEXIST);
  if (SystemResult moved = MoveTable(name, kept); !moved) return moved;
  *keptAs = kept;
  return {};
}

SystemResult TableGenerations::MakeWay(PreviousTable previous) {
  const std::string table = TableFileName;
  if (!Exists(table)) return KeepCompanions(table);
  switch (previous) {
    case PreviousTable::Table:
      // Moved, never copied or written through: a link moves with its name.
      if (Exists(TableBackupName)) {
        if (SystemResult kept = KeepAside(TableBackupName, "", table, &olderKeptAs_); !kept)
          return kept;
      }
      return MoveTable(table, TableBackupName);
    case PreviousTable::Leftover:
      // Exactly what the last readout wrote and nobody changed since: it has no backup, so
      // that the backups keep the last complete table and the user's own.
      if (folder_.Remove(table)) return KeepCompanions(table);
      break;
    case PreviousTable::Fragment:
      break;
  }
  // Maybe edited since: kept, but never as the previous table.
  return KeepAside(table, FragmentMark, "", &fragmentKeptAs_);
}

std::string TableGenerations::MovedNote() const {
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

}  // namespace kanalkit

// The folder's tables through their generations: what stands under the table's name, and how
// it makes way for a new readout's table with every earlier table kept, its record file and
// CHIRP image moving with it. Names and moves only: the table's bytes are the transfers'.
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"
#include "table/unfinished_readout.h"

namespace kanalkit {

// A table that makes way for a newer one is never removed unless its bytes stay in another
// file of the folder: KANALKIT.CSV becomes KANALKIT.BAK, a different KANALKIT.BAK goes to
// KANALKIT-YYYY-MM-DD-HHMM.CSV (its last change; -2, -3 ... when the name is taken), and the
// part of a readout that ended without its record (a kill, a power cut) to
// KANALKIT-YYYY-MM-DD-HHMM-ABGEBROCHEN.CSV. A table's record file and CHIRP image go with it.
inline constexpr const char* GenerationPrefix = "KANALKIT-";
inline constexpr const char* FragmentMark = "-ABGEBROCHEN";

// What stands under the table's name (a plain file, a link ...), as the record of the last
// readout beside it tells: a table of the user's, a leftover of that readout, or its fragment.
PreviousTable ClassifyTable(NameKind kind);

class TableGenerations {
 public:
  using CompanionName = std::string (*)(std::string_view table);
  explicit TableGenerations(FolderChanges& folder) : folder_(folder) {}

  // Moves what stands under the table's name out of the way as above.
  SystemResult MakeWay(PreviousTable previous);
  // Where the tables went that MakeWay moved to new names, for the closing box (each sentence
  // on a line of its own); empty when none did.
  std::string MovedNote() const;

 private:
  SystemResult KeepAside(const std::string& name, const char* mark, const std::string& sameBytesAs,
                         std::string* keptAs);
  SystemResult MoveTable(const std::string& from, const std::string& to);
  SystemResult KeepCompanion(const std::string& name, CompanionName companionOf);
  SystemResult KeepCompanions(const std::string& table);
  std::string FreshName(const std::string& stamp, const char* mark) const;

  FolderChanges& folder_;
  std::string olderKeptAs_;     // where KANALKIT.BAK went
  std::string fragmentKeptAs_;  // where a readout's remains went
};

}  // namespace kanalkit

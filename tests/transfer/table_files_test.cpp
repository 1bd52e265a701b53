#include "transfer/table_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fakes/fake_fixture.h"
#include "fakes/results.h"
#include "fakes/system_files.h"
#include "table/table_format.h"

namespace kanalkit {
namespace {

using TableFilesTest = fakes::FakesTest;

// The header and the rows of the first channels, all empty: the layout of a readout.
std::string Rows(int rows) {
  std::string text = std::string(TableHeader) + "\r\n";
  for (int n = 1; n <= rows; ++n) text += ComposeChannelRow(n, nullptr) + "\r\n";
  return text;
}

// A readout of `rows` channels into a new table, complete or interrupted.
void ReadoutLeaves(int rows, bool complete) {
  TableFile table;
  ASSERT_EQ(fakes::ReasonOf(table.Create()), "");
  const std::string text = Rows(rows);
  for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    ASSERT_TRUE(table.WriteLine(text.substr(at, text.find('\r', at) - at)));
  }
  ASSERT_TRUE(table.Close(complete));
}

// The generations beside the table: KANALKIT-YYYY-MM-DD-HHMM[-N][-ABGEBROCHEN].CSV.
std::vector<std::string> Generations() {
  std::vector<std::string> names;
  for (const std::string& name : NamesInWorkingFolder()) {
    if (name.rfind(GenerationPrefix, 0) == 0 && name.size() > 4 &&
        name.compare(name.size() - 4, 4, ".CSV") == 0)
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Before each readout: KANALKIT.CSV as the case leaves it, and an older backup.
TEST_F(TableFilesTest, OnlyWhatAnInterruptedReadoutLeftGoesWithoutABackup) {
  enum class Then { Backup, Removed, KeptAside };
  struct Case {
    const char* what;
    std::function<void()> make;
    Then then;  // Backup: the table becomes KANALKIT.BAK, the older backup a generation
    bool needsLink = false;
  } const cases[] = {
      {"a readout interrupted after 100 rows", [] { ReadoutLeaves(100, false); }, Then::Removed},
      {"a readout interrupted before any row", [] { ReadoutLeaves(0, false); }, Then::Removed},
      {"a readout interrupted after rows were taken back",
       [] {
         TableFile table;
         ASSERT_EQ(fakes::ReasonOf(table.Create()), "");
         for (int n = 0; n <= 20; ++n) ASSERT_TRUE(table.WriteLine(n == 0 ? TableHeader : "x"));
         ASSERT_TRUE(table.CutBack(9));
         ASSERT_TRUE(table.CutBack(12));  // more than there are: nothing goes
         ASSERT_TRUE(table.WriteLine("y"));
         ASSERT_TRUE(table.Close(false));
         std::string expected = std::string(TableHeader) + "\r\n";
         for (int n = 1; n <= 8; ++n) expected += "x\r\n";
         EXPECT_EQ(fakes::ReadFile("KANALKIT.CSV"), expected + "y\r\n");
       },
       Then::Removed},
      {"a readout killed after 100 rows",
       [] {
         TableFile table;
         ASSERT_EQ(fakes::ReasonOf(table.Create()), "");
         for (int n = 0; n <= 100; ++n) ASSERT_TRUE(table.WriteLine(TableHeader));
         // Never closed: the process is gone.
       },
       Then::KeptAside},
      {"the user's table cut to channels 1 to 100",
       [] { fakes::WriteFile("KANALKIT.CSV", Rows(100)); }, Then::Backup},
      {"an interrupted readout the user then edited",
       [] {
         ReadoutLeaves(100, false);
         std::string text = fakes::ReadFile("KANALKIT.CSV");
         text.replace(text.find("M; ;005"), 7, "M;*;005");
         fakes::WriteFile("KANALKIT.CSV", text);
       },
       Then::Backup},
      {"an interrupted readout the user then extended",
       [] {
         ReadoutLeaves(100, false);
         fakes::WriteFile("KANALKIT.CSV", Rows(101));
       },
       Then::Backup},
      {"a complete readout", [] { ReadoutLeaves(210, true); }, Then::Backup},
      {"a link to what an interrupted readout left",
       [] {
         ReadoutLeaves(3, false);
         ASSERT_TRUE(RenameName("KANALKIT.CSV", "MINE.CSV"));
         ASSERT_TRUE(fakes::MakeSymlink("MINE.CSV", "KANALKIT.CSV"));
       },
       Then::Backup, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    if (c.needsLink && !fakes::SymlinksWork()) {
      std::printf("left out: %s (%s)\n", c.what, fakes::MissingOnThisSystem().c_str());
      continue;
    }
    c.make();
    fakes::WriteFile("KANALKIT.BAK", "older\r\n");
    const std::string previous = fakes::ReadFile("KANALKIT.CSV");
    TableFile table;
    ASSERT_EQ(fakes::ReasonOf(table.Create()), "");
    ASSERT_TRUE(table.WriteLine("new"));
    ASSERT_TRUE(table.Close(true));
    EXPECT_EQ(fakes::ReadFile("KANALKIT.CSV"), "new\r\n");
    EXPECT_EQ(fakes::ReadFile("KANALKIT.BAK"), c.then == Then::Backup ? previous : "older\r\n");
    const std::vector<std::string> generations = Generations();
    ASSERT_EQ(generations.size(), c.then == Then::Removed ? 0u : 1u);
    if (c.then == Then::Backup) {
      EXPECT_EQ(fakes::ReadFile(generations[0]), "older\r\n");
      EXPECT_EQ(table.MovedNote(), "Die Tabelle davor ist jetzt in " + generations[0] + ".");
    }
    if (c.then == Then::KeptAside) {
      EXPECT_EQ(fakes::ReadFile(generations[0]), previous);
      EXPECT_NE(generations[0].find(FragmentMark), std::string::npos) << generations[0];
      EXPECT_NE(table.MovedNote().find(generations[0]), std::string::npos) << table.MovedNote();
    }
    // The complete readout leaves no record: its table is kept next time.
    EXPECT_FALSE(std::filesystem::exists("KANALKIT.UNF"));
  }
}

TEST_F(TableFilesTest, TablesOfTheSameBytesAreKeptOnce) {
  // Read twice from an unchanged radio: the backup is the same as the table.
  fakes::WriteFile("KANALKIT.CSV", "mine\r\n");
  fakes::WriteFile("KANALKIT.BAK", "mine\r\n");
  fakes::WriteFile("KANALKIT.BK2", "of an earlier version\r\n");
  ReadoutLeaves(1, true);
  EXPECT_EQ(fakes::ReadFile("KANALKIT.BAK"), "mine\r\n");
  EXPECT_EQ(fakes::ReadFile("KANALKIT.BK2"), "of an earlier version\r\n");
  EXPECT_TRUE(Generations().empty());
  // Two tables read in turn: each is kept once however often it comes back.
  for (const char* table : {"A\r\n", "B\r\n", "A\r\n", "B\r\n", "A\r\n"}) {
    std::filesystem::remove("KANALKIT.CSV");
    fakes::WriteFile("KANALKIT.CSV", table);
    ReadoutLeaves(1, true);
  }
  std::vector<std::string> kept;
  for (const std::string& name : Generations()) kept.push_back(fakes::ReadFile(name));
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"A\r\n", "B\r\n", "mine\r\n"}));
}

// The names say when the table was last changed; a second table of the same minute gets the
// next free number, and so does one whose record file alone is in the way.
TEST_F(TableFilesTest, GenerationsAreNamedByTheirLastChangeWithoutAClash) {
  namespace fs = std::filesystem;
  fakes::WriteFile("CLOCK", "");
  const auto minute = fs::last_write_time("CLOCK");
  std::vector<std::string> expected;
  for (int round = 0; round < 3; ++round) {
    fakes::WriteFile("KANALKIT.CSV", "table " + std::to_string(round) + "\r\n");
    fakes::WriteFile("KANALKIT.BAK", "backup " + std::to_string(round) + "\r\n");
    fs::last_write_time("KANALKIT.BAK", minute);
    const std::string stamp = ModificationStamp("KANALKIT.BAK");
    ASSERT_EQ(stamp.size(), 15u) << stamp;
    if (round == 0) {
      expected.push_back(GenerationPrefix + stamp + ".CSV");
      // A record file left alone under the next name.
      fakes::WriteFile(GenerationPrefix + stamp + "-2.MEM", "lone record\r\n");
    }
    if (round == 1) expected.push_back(GenerationPrefix + stamp + "-3.CSV");
    if (round == 2) expected.push_back(GenerationPrefix + stamp + "-4.CSV");
    ReadoutLeaves(1, true);
    fs::remove("KANALKIT.CSV");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Generations(), expected);
  std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(fakes::ReadFile(expected[static_cast<std::size_t>(round)]),
              "backup " + std::to_string(round) + "\r\n");
  }
}

// The readout's record file KANALKIT.MEM goes wherever its table goes; one without its table is
// kept under a name of its own, never replaced.
TEST_F(TableFilesTest, RecordFilesMoveWithTheirTables) {
  fakes::WriteFile("KANALKIT.CSV", "U\r\n");
  fakes::WriteFile("KANALKIT.MEM", "MEM of U");
  fakes::WriteFile("KANALKIT.BAK", "B\r\n");
  fakes::WriteFile("KANALKIT.BAK.MEM", "MEM of B");
  ReadoutLeaves(1, true);
  EXPECT_EQ(fakes::ReadFile("KANALKIT.BAK"), "U\r\n");
  EXPECT_EQ(fakes::ReadFile("KANALKIT.BAK.MEM"), "MEM of U");
  EXPECT_FALSE(std::filesystem::exists("KANALKIT.MEM"));
  ASSERT_EQ(Generations().size(), 1u);
  const std::string older = Generations()[0];
  EXPECT_EQ(fakes::ReadFile(older), "B\r\n");
  EXPECT_EQ(fakes::ReadFile(older.substr(0, older.size() - 4) + ".MEM"), "MEM of B");

  // The table gone, its record file left.
  std::filesystem::remove("KANALKIT.CSV");
  fakes::WriteFile("KANALKIT.MEM", "MEM without table");
  ReadoutLeaves(1, true);
  EXPECT_FALSE(std::filesystem::exists("KANALKIT.MEM"));
  bool found = false;
  for (const std::string& name : NamesInWorkingFolder())
    found = found || fakes::ReadFile(name) == "MEM without table";
  EXPECT_TRUE(found);
}

// Whatever stands under the table's name, nothing outside the folder is written, and the new
// table is a plain file of its own.
TEST_F(TableFilesTest, TheFolderStatesBeforeAReadout) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    // False where this system cannot make the case.
    std::function<bool(const fs::path& elsewhere)> make;
    bool created;
    const char* backup;  // what KANALKIT.BAK then holds (through a link, its target), or null
  } const cases[] = {
      {"absent", [](const fs::path&) { return true; }, true, nullptr},
      {"a plain file",
       [](const fs::path&) {
         fakes::WriteFile("KANALKIT.CSV", "mine\r\n");
         return true;
       },
       true, "mine\r\n"},
      {"a link to a file elsewhere",
       [](const fs::path& elsewhere) {
         return fakes::MakeSymlink(elsewhere / "a.txt", "KANALKIT.CSV");
       },
       true, "outside\r\n"},
      {"a dangling link",
       [](const fs::path& elsewhere) {
         return fakes::MakeSymlink(elsewhere / "none", "KANALKIT.CSV");
       },
       true, nullptr},
      {"a hard link to the user's table",
       [](const fs::path&) {
         fakes::WriteFile("FT_MEIN.CSV", "edited\r\n");
         fs::create_hard_link("FT_MEIN.CSV", "KANALKIT.CSV");
         return true;
       },
       true, "edited\r\n"},
      {"a FIFO", [](const fs::path&) { return fakes::MakeFifo("KANALKIT.CSV"); }, false, nullptr},
      {"a folder", [](const fs::path&) { return fs::create_directory("KANALKIT.CSV"); }, false,
       nullptr},
      {"a link to a device",
       [](const fs::path&) { return fakes::MakeSymlink(fakes::NullDevice(), "KANALKIT.CSV"); },
       true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    const fs::path elsewhere = workDir / "elsewhere";
    fs::create_directory(elsewhere);
    fakes::WriteFile((elsewhere / "a.txt").string(), "outside\r\n");
    if (!c.make(elsewhere)) {
      std::printf("left out: %s (%s)\n", c.what, fakes::MissingOnThisSystem().c_str());
      continue;
    }
    TableFile table;
    const std::string problem = fakes::ReasonOf(table.Create());
    EXPECT_EQ(problem.empty(), c.created) << problem;
    if (c.created) {
      EXPECT_TRUE(table.WriteLine("new"));
      EXPECT_TRUE(table.Close(true));
      EXPECT_EQ(fs::symlink_status("KANALKIT.CSV").type(), fs::file_type::regular);
      EXPECT_EQ(fakes::ReadFile("KANALKIT.CSV"), "new\r\n");
      EXPECT_EQ(fs::hard_link_count("KANALKIT.CSV"), 1u);
    }
    if (c.backup != nullptr) {
      EXPECT_EQ(fakes::ReadFile("KANALKIT.BAK"), c.backup);
    }
    // Nothing outside the folder changed, and nothing appeared there.
    EXPECT_EQ(fakes::ReadFile((elsewhere / "a.txt").string()), "outside\r\n");
    EXPECT_FALSE(fs::exists(elsewhere / "none"));
    if (fs::exists("FT_MEIN.CSV")) {
      EXPECT_EQ(fakes::ReadFile("FT_MEIN.CSV"), "edited\r\n");
    }
  }
}

// Sequences of readouts, each ended another way, with the owner's edits between them: after
// every sequence each table the owner wrote and each complete readout's table (with its record
// file) is still in some file of the folder, byte for byte.

namespace fs = std::filesystem;

// The process ends at a change of the folder (kill -9, a power cut): nothing after it happens.
struct Killed {};

// The working folder, stopped or failing where a case asks.
class CaseFolder : public FolderChanges {
 public:
  int changesLeft = -1;  // changes before the kill (record, moves, create, lines, close)
  int linesLeft = -1;    // table lines before the kill
  int recordsLeft = -1;  // record writes that succeed; later ones fail, the disk is full
  int refuse = 0;        // every change fails with this error: the folder is read-only

  SystemResult Rename(const std::string& from, const std::string& to) override {
    Change();
    if (refuse != 0) return Failed(refuse);
    return FolderChanges::Rename(from, to);
  }
  SystemResult Remove(const std::string& path) override {
    Change();
    if (refuse != 0) return Failed(refuse);
    return FolderChanges::Remove(path);
  }
  SystemResult WriteAtomically(const std::string& path, std::string_view content) override {
    Change();
    if (refuse != 0) return Failed(refuse);
    if (recordsLeft == 0) return Failed(ENOSPC);
    if (recordsLeft > 0) --recordsLeft;
    return FolderChanges::WriteAtomically(path, content);
  }
  SystemResult CreateNew(OutputFile& file, const std::string& path) override {
    Change();
    if (refuse != 0) return Failed(refuse);
    return FolderChanges::CreateNew(file, path);
  }
  SystemResult WriteLine(OutputFile& file, std::string_view text) override {
    Change();
    if (linesLeft == 0) throw Killed{};
    if (linesLeft > 0) --linesLeft;
    return FolderChanges::WriteLine(file, text);
  }
  SystemResult Close(OutputFile& file) override {
    Change();
    return FolderChanges::Close(file);
  }

 private:
  void Change() {
    if (changesLeft == 0) throw Killed{};
    if (changesLeft > 0) --changesLeft;
  }
};

// How a readout ends.
struct Ending {
  const char* what;
  int rows = ChannelCount;  // rows the radio gives before the end
  int changesLeft = -1;
  int linesLeft = -1;
  int recordsLeft = -1;
  int refuse = 0;
  std::size_t diskBytes = 0;  // a full disk: no file grows beyond this (0: no limit)
  bool sameTable = false;     // the radio as at the last complete readout
};

const Ending Endings[] = {
    {"whole"},
    {"whole, the radio unchanged", ChannelCount, -1, -1, -1, 0, 0, true},
    {"Escape after 100 rows", 100},
    {"798 before the first row", 0},
    {"kill -9 after the record", ChannelCount, 1},
    {"kill -9 while the backup is moved", ChannelCount, 2},
    {"kill -9 while the backup's record file is moved", ChannelCount, 3},
    {"kill -9 before the header", ChannelCount, -1, 0},
    {"kill -9 after 60 rows", ChannelCount, -1, 61},
    {"kill -9 after the last row", ChannelCount, -1, 211},
    {"a full disk: no record", ChannelCount, -1, -1, 0},
    {"a full disk: 40 bytes free, too few for the record", ChannelCount, -1, -1, -1, 0, 40},
    {"a full disk after 5 rows: no record at the end", ChannelCount, -1, -1, 1, 0, 300},
    {"a full disk after 5 rows", ChannelCount, -1, -1, -1, 0, 300},
    {"a full disk one byte short", ChannelCount, -1, -1, -1, 0, (ChannelCount + 1) * 46 - 1},
    {"a read-only folder", ChannelCount, -1, -1, -1, EROFS},
};

// What must never be lost, and what has been read.
struct History {
  std::vector<std::string> kept;    // bytes that must stay in some file
  std::vector<std::string> tables;  // of those, the tables (the owner's and complete readouts')
  std::string lastComplete;
  int serial = 0;
};

std::string Row(int n, int serial) {
  std::string row = ComposeChannelRow(n, nullptr);
  // A mark that tells readouts apart, in the name field.
  const std::string mark = "R" + std::to_string(serial);
  row.replace(35, mark.size(), mark);
  return row;
}

std::vector<std::string> Snapshot() {
  std::vector<std::string> files;
  for (const std::string& name : NamesInWorkingFolder()) {
    if (KindOfName(name) != NameKind::PlainFile) continue;
    TableFingerprint bytes;
    bytes.Add(fakes::ReadFile(name));
    files.push_back(name + " " + std::to_string(bytes.Length()) + " " +
                    std::to_string(bytes.Checksum()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// One readout as the case ends it; false when this system cannot make the case.
bool Readout(const Ending& ending, History& history) {
  if (ending.diskBytes != 0 && !fakes::LimitFileSize(ending.diskBytes)) return false;
  const int serial = ending.sameTable && history.serial > 0 ? history.serial : ++history.serial;
  CaseFolder folder;
  folder.changesLeft = ending.changesLeft;
  folder.linesLeft = ending.linesLeft;
  folder.recordsLeft = ending.recordsLeft;
  folder.refuse = ending.refuse;
  const std::vector<std::string> before = Snapshot();
  std::string text;
  bool refused = false;
  try {
    TableFile table(folder);
    const std::string problem = fakes::ReasonOf(table.Create());
    refused = !problem.empty();
    if (!refused) {
      bool written = table.WriteLine(TableHeader).has_value();
      text = std::string(TableHeader) + "\r\n";
      for (int n = 1; written && n <= ending.rows; ++n) {
        written = table.WriteLine(Row(n, serial)).has_value();
        text += Row(n, serial) + "\r\n";
      }
      const bool complete = written && ending.rows == ChannelCount;
      if (table.Close(complete) && complete) {
        history.tables.push_back(text);
        history.kept.push_back(text);
        history.lastComplete = text;
        // The readout's record file, as a complete readout leaves it beside its table.
        const std::string record = "MEM of readout " + std::to_string(serial);
        if (WriteFileAtomically("KANALKIT.MEM", record)) history.kept.push_back(record);
      }
    }
  } catch (const Killed&) {
  }
  fakes::LiftFileSizeLimit();
  if (refused) {
    // A readout that does not start moves nothing.
    EXPECT_EQ(Snapshot(), before) << ending.what;
  }
  return true;
}

// The owner's edits between readouts: in place, as an editor saving over the file does.
enum class Edit { None, Table, Backup, TableAndBackup, Older };

void OwnerEdits(Edit edit, History& history) {
  const auto write = [&history](const std::string& name) {
    // What the owner writes over is the owner's to lose, unless another file holds it too.
    if (KindOfName(name) == NameKind::PlainFile) {
      const std::string old = fakes::ReadFile(name);
      int copies = 0;
      for (const std::string& other : NamesInWorkingFolder())
        copies += KindOfName(other) == NameKind::PlainFile && fakes::ReadFile(other) == old;
      if (copies == 1) std::erase(history.kept, old);
    }
    const std::string text =
        "owner's table " + std::to_string(history.kept.size()) + " in " + name + "\r\n";
    std::FILE* file = std::fopen(name.c_str(), "r+b");
    if (file == nullptr) file = std::fopen(name.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
    fs::resize_file(name, text.size());
    std::fclose(file);
    history.tables.push_back(text);
    history.kept.push_back(text);
  };
  if (edit == Edit::Table || edit == Edit::TableAndBackup) write("KANALKIT.CSV");
  if (edit == Edit::Backup || edit == Edit::TableAndBackup) write("KANALKIT.BAK");
  if (edit == Edit::Older) {
    const std::vector<std::string> older = Generations();
    write(older.empty() ? std::string("KANALKIT.BAK") : older.front());
  }
}

void ExpectNothingLost(const History& history, const std::string& what) {
  SCOPED_TRACE(what);
  std::map<std::string, std::string> files;
  for (const std::string& name : NamesInWorkingFolder()) {
    if (KindOfName(name) == NameKind::PlainFile) files[name] = fakes::ReadFile(name);
  }
  for (const std::string& bytes : history.kept) {
    const bool found = std::any_of(files.begin(), files.end(),
                                   [&bytes](const auto& file) { return file.second == bytes; });
    EXPECT_TRUE(found) << "lost: " << bytes.substr(0, 60);
  }
  // The previous table is always a table, never what a readout left.
  if (files.count("KANALKIT.BAK") != 0) {
    EXPECT_NE(std::find(history.tables.begin(), history.tables.end(), files["KANALKIT.BAK"]),
              history.tables.end())
        << "KANALKIT.BAK: " << files["KANALKIT.BAK"].substr(0, 60);
  }
  // Tables of the same bytes are kept once.
  std::set<std::string> generations;
  for (const auto& [name, bytes] : files) {
    if (name.rfind(GenerationPrefix, 0) == 0 && name.size() > 4 &&
        name.compare(name.size() - 4, 4, ".CSV") == 0) {
      EXPECT_TRUE(generations.insert(bytes).second) << name << " twice";
    }
  }
}

TEST_F(TableFilesTest, NoSequenceOfReadoutEndingsLosesATable) {
  std::set<std::string> leftOut;
  const Edit between[] = {Edit::None, Edit::Table, Edit::Backup, Edit::TableAndBackup, Edit::Older};
  // Every ending before every other, the owner's edits between them in turn.
  std::size_t turn = 0;
  for (const Ending& first : Endings) {
    for (const Ending& second : Endings) {
      {
        const Edit edit = between[turn++ % std::size(between)];
        const std::string what = std::string(first.what) + ", edit " +
                                 std::to_string(static_cast<int>(edit)) + ", " + second.what;
        Fresh();
        History history;
        OwnerEdits(Edit::TableAndBackup, history);
        bool made = Readout(first, history);
        OwnerEdits(edit, history);
        made = made && Readout(second, history);
        // And a whole readout after it all, as an owner tries again.
        made = made && Readout(Endings[0], history);
        if (!made) {
          leftOut.insert(first.diskBytes != 0 ? first.what : second.what);
          continue;
        }
        ExpectNothingLost(history, what);
        EXPECT_EQ(fakes::ReadFile("KANALKIT.CSV"), history.lastComplete) << what;
        if (HasFailure()) return;
      }
    }
  }
  for (const std::string& what : leftOut)
    std::printf("left out: %s (%s)\n", what.c_str(), fakes::MissingOnThisSystem().c_str());
}

// A folder the program may not change: the readout does not start, says why and what to do,
// and every file stays as it was.
TEST_F(TableFilesTest, AReadOnlyFolderStartsNoReadoutAndMovesNothing) {
  fakes::WriteFile("KANALKIT.CSV", "U\r\n");
  fakes::WriteFile("KANALKIT.BAK", "B\r\n");
  const std::vector<std::string> before = Snapshot();
  if (!fakes::MakeFolderUnchangeable(workDir)) {
    GTEST_SKIP() << fakes::MissingOnThisSystem();
  }
  TableFile table;
  const std::string problem = fakes::ReasonOf(table.Create());
  fakes::LetFolderChange(workDir);
  EXPECT_EQ(problem.rfind("Das Lesen beginnt nicht: KANALKIT.UNF kann nicht geschrieben werden: "
                          "keine Schreib- oder Leseberechtigung.\nKeine Tabelle wurde verschoben",
                          0),
            0u)
      << problem;
  EXPECT_NE(problem.find("Schreibschutz"), std::string::npos) << problem;
  EXPECT_FALSE(table.IsOpen());
  EXPECT_EQ(Snapshot(), before);
}

// Files marked read-only (chmod a-w; on Windows the read-only attribute, which Windows alone
// would not let a file be replaced through) are moved like any other and keep the mark; a
// read-only duplicate that the system will not remove is kept under a name of its own.
TEST_F(TableFilesTest, ReadOnlyFilesAreKeptWithTheirMark) {
  namespace fs = std::filesystem;
  const auto readOnly = [](const std::string& name) {
    fs::permissions(name, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  };
  const auto isReadOnly = [](const std::string& name) {
    return (fs::status(name).permissions() & fs::perms::owner_write) == fs::perms::none;
  };
  fakes::WriteFile("KANALKIT.CSV", "U\r\n");
  fakes::WriteFile("KANALKIT.BAK", "B\r\n");
  fakes::WriteFile("KANALKIT.UNF", "stale\r\n");
  for (const char* name : {"KANALKIT.CSV", "KANALKIT.BAK", "KANALKIT.UNF"}) readOnly(name);
  TableFile table;
  ASSERT_EQ(fakes::ReasonOf(table.Create()), "");
  ASSERT_TRUE(table.WriteLine("U"));
  ASSERT_TRUE(table.Close(true));
  EXPECT_FALSE(isReadOnly("KANALKIT.CSV"));
  EXPECT_EQ(fakes::ReadFile("KANALKIT.BAK"), "U\r\n");
  EXPECT_TRUE(isReadOnly("KANALKIT.BAK"));
  ASSERT_EQ(Generations().size(), 1u);
  EXPECT_EQ(fakes::ReadFile(Generations()[0]), "B\r\n");
  EXPECT_TRUE(isReadOnly(Generations()[0]));
  EXPECT_FALSE(fs::exists("KANALKIT.UNF"));

  // The new table is the same as the read-only backup: U stays, under one name at least.
  ASSERT_EQ(fakes::ReasonOf(table.Create()), "");
  ASSERT_TRUE(table.WriteLine("new"));
  ASSERT_TRUE(table.Close(true));
  std::size_t copies = 0;
  for (const std::string& name : NamesInWorkingFolder()) copies += fakes::ReadFile(name) == "U\r\n";
  EXPECT_GE(copies, 1u);
  EXPECT_EQ(fakes::ReadFile("KANALKIT.BAK"), "U\r\n");

  // A read-only table is sent as any other.
  InputFile file;
  EXPECT_EQ(fakes::ReasonOf(OpenTableSource("KANALKIT.BAK", file)), "");
  EXPECT_EQ(CountLines("KANALKIT.BAK"), 1);
  for (const std::string& name : NamesInWorkingFolder()) {
    fs::permissions(name, fs::perms::owner_write, fs::perm_options::add);
  }
}

TEST_F(TableFilesTest, ATableThatCannotBeCreatedSaysWhy) {
  std::filesystem::create_directory("KANALKIT.CSV");
  TableFile table;
  const std::string problem = fakes::ReasonOf(table.Create());
  EXPECT_NE(problem.find("KANALKIT.CSV"), std::string::npos) << problem;
  EXPECT_FALSE(table.IsOpen());
}

TEST_F(TableFilesTest, OnlyPlainFilesAreTablesToSend) {
  fakes::WriteFile("FT_A.CSV", "m\r\nrow\r\nlast");
  InputFile file;
  EXPECT_EQ(fakes::ReasonOf(OpenTableSource("FT_A.CSV", file)), "");
  EXPECT_EQ(CountLines("FT_A.CSV"), 3);
  for (const char* path : {"/nonexistent/FT_X.CSV", "/tmp", "/dev/zero"}) {
    SCOPED_TRACE(path);
    InputFile other;
    const std::string problem = fakes::ReasonOf(OpenTableSource(path, other));
    EXPECT_EQ(problem.rfind("Die Tabelle kann nicht geöffnet werden: ", 0), 0u) << problem;
  }
  fakes::WriteFile("FT_EMPTY.CSV", "");
  EXPECT_EQ(CountLines("FT_EMPTY.CSV"), 0);
  fakes::WriteFile("FT_Z.CSV", "\x1A");
  EXPECT_EQ(CountLines("FT_Z.CSV"), 0);
}

}  // namespace
}  // namespace kanalkit

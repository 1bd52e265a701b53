#include "transfer/table_files.h"

#include <cstdio>
#include <filesystem>
#include <functional>

#include "fakes/fake_fixture.h"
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
  ASSERT_EQ(table.Create(), "");
  const std::string text = Rows(rows);
  for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    ASSERT_TRUE(table.WriteLine(text.substr(at, text.find('\r', at) - at)));
  }
  ASSERT_TRUE(table.Close(complete));
}

// Before each readout: KANALKIT.CSV as the case leaves it, and an older backup.
TEST_F(TableFilesTest, OnlyWhatAnInterruptedReadoutLeftGoesWithoutABackup) {
  struct Case {
    const char* what;
    std::function<void()> make;
    bool kept;  // the table becomes KANALKIT.BAK, the older backup KANALKIT.BK2
    bool needsLink = false;
  } const cases[] = {
      {"a readout interrupted after 100 rows", [] { ReadoutLeaves(100, false); }, false},
      {"a readout interrupted before any row", [] { ReadoutLeaves(0, false); }, false},
      {"the user's table cut to channels 1 to 100",
       [] { fakes::WriteFile("KANALKIT.CSV", Rows(100)); }, true},
      {"an interrupted readout the user then edited",
       [] {
         ReadoutLeaves(100, false);
         std::string text = fakes::ReadFile("KANALKIT.CSV");
         text.replace(text.find("M; ;005"), 7, "M;*;005");
         fakes::WriteFile("KANALKIT.CSV", text);
       },
       true},
      {"an interrupted readout the user then extended",
       [] {
         ReadoutLeaves(100, false);
         fakes::WriteFile("KANALKIT.CSV", Rows(101));
       },
       true},
      {"a complete readout", [] { ReadoutLeaves(210, true); }, true},
      {"a link to what an interrupted readout left",
       [] {
         ReadoutLeaves(3, false);
         ASSERT_EQ(RenameName("KANALKIT.CSV", "MINE.CSV"), 0);
         ASSERT_TRUE(fakes::MakeSymlink("MINE.CSV", "KANALKIT.CSV"));
       },
       true, true},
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
    ReadoutLeaves(2, true);
    EXPECT_EQ(fakes::ReadFile("KANALKIT.CSV"), Rows(2));
    EXPECT_EQ(fakes::ReadFile("KANALKIT.BAK"), c.kept ? previous : "older\r\n");
    EXPECT_EQ(std::filesystem::exists("KANALKIT.BK2"), c.kept);
    if (c.kept) {
      EXPECT_EQ(fakes::ReadFile("KANALKIT.BK2"), "older\r\n");
    }
    // The complete readout leaves no record: its table is kept next time.
    EXPECT_FALSE(std::filesystem::exists("KANALKIT.UNF"));
  }
}

TEST_F(TableFilesTest, ABackupTheSameAsTheTableNeedsNoOlderGeneration) {
  fakes::WriteFile("KANALKIT.CSV", "mine\r\n");
  fakes::WriteFile("KANALKIT.BAK", "mine\r\n");
  fakes::WriteFile("KANALKIT.BK2", "oldest\r\n");
  ReadoutLeaves(1, true);
  EXPECT_EQ(fakes::ReadFile("KANALKIT.BAK"), "mine\r\n");
  EXPECT_EQ(fakes::ReadFile("KANALKIT.BK2"), "oldest\r\n");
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
    const std::string problem = table.Create();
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

TEST_F(TableFilesTest, ATableThatCannotBeCreatedSaysWhy) {
  std::filesystem::create_directory("KANALKIT.CSV");
  TableFile table;
  const std::string problem = table.Create();
  EXPECT_NE(problem.find("KANALKIT.CSV"), std::string::npos) << problem;
  EXPECT_FALSE(table.IsOpen());
}

TEST_F(TableFilesTest, OnlyPlainFilesAreTablesToSend) {
  fakes::WriteFile("FT_A.CSV", "m\r\nrow\r\nlast");
  InputFile file;
  EXPECT_EQ(OpenTableSource("FT_A.CSV", file), "");
  EXPECT_EQ(CountLines("FT_A.CSV"), 3);
  for (const char* path : {"/nonexistent/FT_X.CSV", "/tmp", "/dev/zero"}) {
    SCOPED_TRACE(path);
    InputFile other;
    const std::string problem = OpenTableSource(path, other);
    EXPECT_EQ(problem.rfind("Die Tabelle kann nicht ge\xF6"
                            "ffnet werden: ",
                            0),
              0u)
        << problem;
  }
  fakes::WriteFile("FT_EMPTY.CSV", "");
  EXPECT_EQ(CountLines("FT_EMPTY.CSV"), 0);
  fakes::WriteFile("FT_Z.CSV", "\x1A");
  EXPECT_EQ(CountLines("FT_Z.CSV"), 0);
}

}  // namespace
}  // namespace kanalkit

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

// What a readout leaves when it stops after `rows` channels.
std::string Unfinished(int rows) {
  std::string text = std::string(TableHeader) + "\r\n";
  for (int n = 1; n <= rows; ++n) text += ComposeChannelRow(n, nullptr) + "\r\n";
  return text;
}

TEST_F(TableFilesTest, OnlyAnUnfinishedReadoutIsNotKeptAsTheBackup) {
  const std::string complete = Unfinished(210);
  std::string edited = complete;
  edited.replace(edited.find("M; ;005"), 7, "M;*;005");
  struct Case {
    const char* what;
    std::string previous;
    bool kept;
  } const cases[] = {
      {"a complete table", complete, true},
      {"the user's edited table", edited, true},
      {"an unfinished readout of 0 rows", Unfinished(0), false},
      {"an unfinished readout of 1 row", Unfinished(1), false},
      {"an unfinished readout of 209 rows", Unfinished(209), false},
      {"CR line ends only", std::string(TableHeader) + "\r" + ComposeChannelRow(1, nullptr) + "\r",
       true},
      {"LF line ends only", std::string(TableHeader) + "\n" + ComposeChannelRow(1, nullptr) + "\n",
       true},
      {"a one-line text", "my notes\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    fakes::WriteFile("KANALKIT.CSV", c.previous);
    fakes::WriteFile("KANALKIT.BAK", "older\r\n");
    TableFile table;
    ASSERT_EQ(table.Create(), "");
    EXPECT_TRUE(table.WriteLine("new"));
    EXPECT_TRUE(table.Close());
    EXPECT_EQ(fakes::ReadFile("KANALKIT.CSV"), "new\r\n");
    EXPECT_EQ(fakes::ReadFile("KANALKIT.BAK"), c.kept ? c.previous : "older\r\n");
  }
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
      EXPECT_TRUE(table.Close());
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

#include "transfer/table_files.h"

#include <filesystem>

#include "fakes/fake_fixture.h"

namespace kanalkit {
namespace {

using TableFilesTest = fakes::FakesTest;

TEST_F(TableFilesTest, ANewTableKeepsThePreviousOneWithRows) {
  struct Case {
    const char* what;
    std::string previous;
    bool kept;
  } const cases[] = {
      {"a table with rows", "m;s;MNr\r\nM; ;001\r\n", true},
      {"only the header", "m;s;MNr\r\n", false},
      {"only the header and Ctrl+Z", "m;s;MNr\r\n\x1A", false},
      {"no line end at all", "m;s;MNr", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    fakes::WriteFile("KANALKIT.CSV", c.previous);
    fakes::WriteFile("KANALKIT.BAK", "older\r\n");
    TableFile table;
    EXPECT_EQ(table.Create(), "");
    EXPECT_TRUE(table.WriteLine("new"));
    EXPECT_TRUE(table.Close());
    EXPECT_EQ(fakes::ReadFile("KANALKIT.CSV"), "new\r\n");
    EXPECT_EQ(fakes::ReadFile("KANALKIT.BAK"), c.kept ? c.previous : "older\r\n");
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

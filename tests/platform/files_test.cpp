// Files in a working folder a careless or hostile user prepared: links, hard links, pipes,
// folders and devices under the program's names; and the German reasons for system errors.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "fakes/fake_platform.h"
#include "fakes/system_files.h"

namespace kanalkit {
namespace {

namespace fs = std::filesystem;

// Puts a name into one of eight prepared states, calls one file function on it and checks the
// result, the name and everything around it. FolderTest gives each test a fresh folder and makes
// it the working directory, so the short names used here all land there. The loops go through
// Prepare, the call under test and, where something could leak through a link,
// ExpectOutsideUntouched. Each turn must free the name again, since Prepare expects it to be
// absent. The last test needs no folder and checks the German error texts.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream closes at the end of the statement, so the text is in the file before the
// next line runs. Binary mode keeps \r\n as two bytes on every system.
void Put(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The error number of a failure, 0 for success.
int ErrorOf(const SystemResult& result) { return result ? 0 : result.error().number; }

// The states a name in the working folder can be in before the program writes it.
enum class Before { Absent, PlainFile, LinkOut, DanglingLink, HardLink, Fifo, Folder, DeviceLink };

// Used for the trace and for the note about a state that was left out. Without a default branch a
// compiler can warn when a new state lacks its text.
const char* Describe(Before state) {
  switch (state) {
    case Before::Absent:
      return "absent";
    case Before::PlainFile:
      return "plain file";
    case Before::LinkOut:
      return "link to a file elsewhere";
    case Before::DanglingLink:
      return "dangling link";
    case Before::HardLink:
      return "hard link to the user's file";
    case Before::Fifo:
      return "FIFO";
    case Before::Folder:
      return "folder";
    case Before::DeviceLink:
      return "link to a device";
  }
  return "?";
}

// Kept by hand: a state added to Before is tested by the loops over AllStates only once it is
// listed here too.
constexpr Before AllStates[] = {Before::Absent,       Before::PlainFile, Before::LinkOut,
                                Before::DanglingLink, Before::HardLink,  Before::Fifo,
                                Before::Folder,       Before::DeviceLink};

// A working folder "work" and a folder "elsewhere" beside it that must never change.
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved first, because TearDown returns here before it deletes the folder.
    oldDir_ = fs::current_path();
    std::random_device seed;
    root_ = fs::temp_directory_path() / ("kanalkit-files-" + std::to_string(seed()));
    // create_directory returns false for a folder that already exists, so a clash of random
    // numbers stops the test instead of mixing two runs.
    ASSERT_TRUE(fs::create_directory(root_));
    fs::create_directory(root_ / "work");
    fs::create_directory(root_ / "elsewhere");
    // The working directory belongs to the whole process. From here on relative names mean
    // root_/work, which is why FT_MEIN.CSV is written after this line.
    fs::current_path(root_ / "work");
    Put(Outside(), "outside text\r\n");
    Put("FT_MEIN.CSV", "user's table\r\n");
  }
  void TearDown() override {
    // Left before the removal, since Windows does not delete a process's current directory.
    // remove_all deletes links themselves, not their targets.
    fs::current_path(oldDir_);
    fs::remove_all(root_);
  }

  // An absolute path, so a link made from it resolves the same from every folder.
  fs::path Outside() const { return root_ / "elsewhere" / "a.txt"; }

  // False where this system cannot make the state (the case is then left out, and said so).
  bool Prepare(const std::string& name, Before state) {
    bool made = true;
    switch (state) {
      case Before::Absent:
        break;
      case Before::PlainFile:
        Put(name, "old text\r\n");
        break;
      case Before::LinkOut:
        made = fakes::MakeSymlink(Outside(), name);
        break;
      case Before::DanglingLink:
        // The target's folder exists but the target does not: a write that followed the link would
        // create new.txt, which ExpectOutsideUntouched looks for.
        made = fakes::MakeSymlink(root_ / "elsewhere" / "new.txt", name);
        break;
      case Before::HardLink:
        // Both names share one content, so writing in place through this name would change the
        // user's table.
        fs::create_hard_link("FT_MEIN.CSV", name);
        break;
      case Before::Fifo:
        made = fakes::MakeFifo(name);
        break;
      case Before::Folder:
        fs::create_directory(name);
        break;
      case Before::DeviceLink:
        made = fakes::MakeSymlink(fakes::NullDevice(), name);
        break;
    }
    // A state the system cannot make is printed, not failed; callers skip the turn when they get
    // false.
    if (!made) {
      std::printf("left out: %s (%s)\n", Describe(state), fakes::MissingOnThisSystem().c_str());
    }
    return made;
  }

  // Nothing outside the working folder changed, and the user's own table neither.
  void ExpectOutsideUntouched() {
    EXPECT_EQ(Contents(Outside()), "outside text\r\n");
    EXPECT_FALSE(fs::exists(root_ / "elsewhere" / "new.txt"));
    EXPECT_EQ(Contents("FT_MEIN.CSV"), "user's table\r\n");
  }

  fs::path oldDir_;
  fs::path root_;
};

// A link is reported as Link whatever it points to, even a device or nothing. A hard link cannot
// be told from a plain file, as both names are equal.
TEST_F(FolderTest, KindOfNameNeverFollowsALink) {
  const struct {
    Before state;
    NameKind kind;
  } cases[] = {
      {Before::Absent, NameKind::Missing},     {Before::PlainFile, NameKind::PlainFile},
      {Before::LinkOut, NameKind::Link},       {Before::DanglingLink, NameKind::Link},
      {Before::HardLink, NameKind::PlainFile}, {Before::Fifo, NameKind::Fifo},
      {Before::Folder, NameKind::Folder},      {Before::DeviceLink, NameKind::Link},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.state));
    if (!Prepare("NAME", c.state)) continue;
    EXPECT_EQ(KindOfName("NAME"), c.kind);
    // Removes a link itself or an empty folder, so one call clears every state.
    fs::remove("NAME");
  }
  // Named directly, without a link in between, the device is seen as one.
  EXPECT_EQ(KindOfName(fakes::NullDevice().string()), NameKind::Device);
  // A path that runs through a plain file as if it were a folder counts as Missing, not as an
  // error of its own.
  EXPECT_EQ(KindOfName("FT_MEIN.CSV/x"), NameKind::Missing);
}

TEST_F(FolderTest, CreateNewMakesAPlainFileOnlyWhereNothingIsYet) {
  for (Before state : AllStates) {
    SCOPED_TRACE(Describe(state));
    if (!Prepare("KANALKIT.CSV", state)) continue;
    // Taken before the call, so the refusal can be shown to leave the same kind of thing under the
    // name.
    const NameKind kindBefore = KindOfName("KANALKIT.CSV");
    OutputFile file;
    const SystemResult created = file.CreateNew("KANALKIT.CSV");
    EXPECT_EQ(created.has_value(), state == Before::Absent);
    if (created) {
      EXPECT_TRUE(file.WriteLine("m;s"));
      // Closed before Contents reads, so nothing written can still be waiting in a buffer.
      EXPECT_TRUE(file.Close());
      // WriteLine got "m;s" and added the \r\n itself.
      EXPECT_EQ(Contents("KANALKIT.CSV"), "m;s\r\n");
      EXPECT_EQ(KindOfName("KANALKIT.CSV"), NameKind::PlainFile);
    } else {
      // Whatever holds the name is left alone, a pipe included, and nothing waits on it.
      EXPECT_EQ(ErrorOf(created), EEXIST);
      EXPECT_EQ(file.ErrorNumber(), EEXIST);
      // A failed CreateNew leaves no open file, so a later write reports failure instead of
      // reaching the old content.
      EXPECT_FALSE(file.WriteLine("m;s"));
      EXPECT_EQ(KindOfName("KANALKIT.CSV"), kindBefore);
      if (state == Before::PlainFile) {
        EXPECT_EQ(Contents("KANALKIT.CSV"), "old text\r\n");
      }
    }
    ExpectOutsideUntouched();
    fs::remove("KANALKIT.CSV");
  }
}

TEST_F(FolderTest, WriteFileAtomicallyReplacesTheNameNeverWhatItPointsTo) {
  for (Before state : AllStates) {
    SCOPED_TRACE(Describe(state));
    if (!Prepare("KANALKIT.INI", state)) continue;
    // The new content goes to a temporary file that is renamed over the name. A link or pipe is
    // therefore replaced by a plain file, and a hard link parts from the user's table.
    const int error = ErrorOf(WriteFileAtomically("KANALKIT.INI", "KANALKIT.INI\r\nCOM:2\r\n"));
    if (state == Before::Folder) {
      // A folder cannot be replaced by a file, so it is the one state that fails and stays.
      EXPECT_EQ(error, EISDIR);
      EXPECT_EQ(KindOfName("KANALKIT.INI"), NameKind::Folder);
    } else {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(KindOfName("KANALKIT.INI"), NameKind::PlainFile);
      EXPECT_EQ(Contents("KANALKIT.INI"), "KANALKIT.INI\r\nCOM:2\r\n");
    }
    ExpectOutsideUntouched();
    // No temporary file stays behind, whether the rename went through or not.
    for (const auto& entry : fs::directory_iterator(".")) {
      EXPECT_EQ(entry.path().filename().string().find(".neu-"), std::string::npos);
    }
    fs::remove_all("KANALKIT.INI");
  }
}

TEST_F(FolderTest, WriteFileAtomicallyLeavesTheTargetAsItWasWhenTheWriteFails) {
  Put("KANALKIT.INI", "old\r\n");
  // The text has 21 bytes, so a limit of 8 lets the write begin and then fail with EFBIG, before
  // any rename.
  if (!fakes::LimitFileSize(8)) GTEST_SKIP() << fakes::MissingOnThisSystem();
  const int error = ErrorOf(WriteFileAtomically("KANALKIT.INI", "KANALKIT.INI\r\nCOM:2\r\n"));
  // Lifted before the checks, so the limit covers only the call under test.
  fakes::LiftFileSizeLimit();
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(Contents("KANALKIT.INI"), "old\r\n");
  for (const auto& entry : fs::directory_iterator(".")) {
    EXPECT_EQ(entry.path().filename().string().find(".neu-"), std::string::npos);
  }
}

TEST_F(FolderTest, RenameMovesTheNameWithWhatItIs) {
  for (Before state : AllStates) {
    SCOPED_TRACE(Describe(state));
    if (!Prepare("KANALKIT.CSV", state)) continue;
    // Written anew each turn, so every state has to replace an existing backup.
    Put("KANALKIT.BAK", "older backup\r\n");
    const NameKind kindBefore = KindOfName("KANALKIT.CSV");
    const int error = ErrorOf(RenameName("KANALKIT.CSV", "KANALKIT.BAK"));
    if (state == Before::Absent) {
      EXPECT_EQ(error, ENOENT);
      EXPECT_EQ(Contents("KANALKIT.BAK"), "older backup\r\n");
    } else if (state == Before::Folder) {
      // A folder cannot take the place of a file; both stay.
      EXPECT_NE(error, 0);
      EXPECT_EQ(Contents("KANALKIT.BAK"), "older backup\r\n");
      fs::remove("KANALKIT.CSV");
    } else {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(KindOfName("KANALKIT.CSV"), NameKind::Missing);
      // The name moves with what it is: a link arrives as a link and a pipe as a pipe, never as a
      // copy of the target.
      EXPECT_EQ(KindOfName("KANALKIT.BAK"), kindBefore);
    }
    ExpectOutsideUntouched();
    fs::remove("KANALKIT.BAK");
  }
}

TEST_F(FolderTest, RenameBetweenTwoHardLinksOfOneFileFreesTheOldName) {
  Put("KANALKIT.CSV", "table\r\n");
  fs::create_hard_link("KANALKIT.CSV", "KANALKIT.BAK");
  // POSIX rename does nothing and reports success when both names already are one file. RenameName
  // must still free the old name, or KANALKIT.CSV would stay.
  EXPECT_TRUE(RenameName("KANALKIT.CSV", "KANALKIT.BAK"));
  EXPECT_EQ(KindOfName("KANALKIT.CSV"), NameKind::Missing);
  EXPECT_EQ(Contents("KANALKIT.BAK"), "table\r\n");
}

TEST_F(FolderTest, RemoveTakesTheNameOnly) {
  // Absent and Folder are missing here because they must fail; both are tried after the loop.
  for (Before state : {Before::PlainFile, Before::LinkOut, Before::DanglingLink, Before::HardLink,
                       Before::Fifo, Before::DeviceLink}) {
    SCOPED_TRACE(Describe(state));
    if (!Prepare("KANALKIT.CSV", state)) continue;
    EXPECT_TRUE(RemoveName("KANALKIT.CSV"));
    EXPECT_EQ(KindOfName("KANALKIT.CSV"), NameKind::Missing);
    ExpectOutsideUntouched();
  }
  EXPECT_EQ(ErrorOf(RemoveName("KANALKIT.CSV")), ENOENT);
  fs::create_directory("KANALKIT.CSV");
  EXPECT_FALSE(RemoveName("KANALKIT.CSV"));
}

TEST_F(FolderTest, InputFileReadsPlainFilesAlsoThroughALinkAndRefusesTheRestAtOnce) {
  const struct {
    Before state;
    int error;  // 0: opens and reads
  } cases[] = {
      {Before::Absent, ENOENT},
      {Before::PlainFile, 0},
      {Before::LinkOut, 0},
      {Before::DanglingLink, ENOENT},
      {Before::HardLink, 0},
      {Before::Fifo, ErrorNotPlainFile},
      {Before::Folder, ErrorNotPlainFile},
      {Before::DeviceLink, ErrorNotPlainFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.state));
    if (!Prepare("KANALKIT.CSV", c.state)) continue;
    InputFile file;
    // A plain open for reading on a pipe waits for a writer, so the FIFO must be refused without
    // such a wait.
    const SystemResult opened = file.Open("KANALKIT.CSV");
    EXPECT_EQ(ErrorOf(opened), c.error);
    if (opened) {
      const std::string expected = Contents("KANALKIT.CSV");
      std::string got;
      // Next gives a byte as 0 to 255 and a negative value at the end, so a 0xFF byte is not taken
      // for the end.
      for (int byte = file.Next(); byte >= 0; byte = file.Next()) got += static_cast<char>(byte);
      EXPECT_EQ(got, expected);
      EXPECT_EQ(file.Next(), -1);
      // The end and a read error both give -1; the error number 0 marks the plain end.
      EXPECT_EQ(file.ErrorNumber(), 0);
    } else {
      EXPECT_EQ(file.Next(), -1);
    }
    fs::remove_all("KANALKIT.CSV");
  }
}

// A working folder with letters beyond Latin-1 (as C:\Users\Jürgen\Funk on Windows): every file
// function works in it, and the folder's name comes back as it was (UTF-8).
TEST_F(FolderTest, AFolderOfAnyNameWorksAsTheWorkingFolder) {
  // UTF-8 bytes for ü, a check mark and Cyrillic letters, so that letters of two and of three
  // bytes are covered.
  const std::string name = "J\xC3\xBCrgen \xE2\x9C\x93 \xD0\xA4\xD1\x83\xD0\xBD\xD0\xBA";
  const fs::path folder = fs::path(root_) / fs::u8path(name);
  ASSERT_TRUE(fs::create_directory(folder));
  fs::current_path(folder);
  const std::string here = CurrentDirectory();
  // Only the tail is compared, as the path above it may be spelled differently, for example
  // through a linked temporary folder.
  EXPECT_EQ(here.substr(here.size() - name.size()), name);
  EXPECT_EQ(KindOfName(here), NameKind::Folder);

  OutputFile table;
  ASSERT_TRUE(table.CreateNew(here + "/KANALKIT.CSV"));
  EXPECT_TRUE(table.WriteLine("m;s"));
  EXPECT_TRUE(table.Close());
  EXPECT_TRUE(WriteFileAtomically("KANALKIT.INI", "KANALKIT.INI\r\n"));
  EXPECT_TRUE(RenameName("KANALKIT.CSV", "KANALKIT.BAK"));
  InputFile backup;
  ASSERT_TRUE(backup.Open(here + "/KANALKIT.BAK"));
  std::string got;
  for (int byte = backup.Next(); byte >= 0; byte = backup.Next()) got += static_cast<char>(byte);
  EXPECT_EQ(got, "m;s\r\n");
  // Closed before RemoveName below, since Windows can refuse to delete a file that is still open.
  backup.Close();
  EXPECT_TRUE(FileExists(here + "/KANALKIT.INI"));
  EXPECT_TRUE(IsRegularFile("KANALKIT.INI"));
  EXPECT_EQ(Contents(folder / "KANALKIT.INI"), "KANALKIT.INI\r\n");
  EXPECT_TRUE(RemoveName(here + "/KANALKIT.BAK"));
  EXPECT_EQ(KindOfName("KANALKIT.BAK"), NameKind::Missing);
}

TEST_F(FolderTest, SameFileOnlyForNamesOfOneFile) {
  Put("A.CSV", "a\r\n");
  // Same bytes as A.CSV but another file: equal content must not count as the same file.
  Put("B.CSV", "a\r\n");
  fs::create_hard_link("A.CSV", "A2.CSV");
  EXPECT_TRUE(IsSameFile("A.CSV", "A2.CSV", Links::AsNames));
  EXPECT_TRUE(IsSameFile("A.CSV", "A.CSV", Links::AsNames));
  EXPECT_FALSE(IsSameFile("A.CSV", "B.CSV", Links::AsNames));
  EXPECT_FALSE(IsSameFile("A.CSV", "MISSING.CSV", Links::Followed));
  if (fakes::MakeSymlink("A.CSV", "LINK.CSV")) {
    // AsNames compares the link itself, Followed the file it leads to, so the same pair gives
    // false and then true.
    EXPECT_FALSE(IsSameFile("A.CSV", "LINK.CSV", Links::AsNames));
    EXPECT_TRUE(IsSameFile("A.CSV", "LINK.CSV", Links::Followed));
  }
}

TEST(ErrorReasonTest, GermanTextForEverySystemErrorNeverTheSystemsOwn) {
  EXPECT_EQ(ErrorReason(ENOSPC), "Datenträger ist voll");
  EXPECT_EQ(ErrorReason(EINVAL), "Vorgang ist hier nicht möglich");
  EXPECT_EQ(ErrorReason(EEXIST), "der Name ist schon vergeben");
  EXPECT_EQ(ErrorReason(ErrorNotPlainFile), "keine gewöhnliche Datei");
  // A number without a German text is shown as a number, so the user has something to report.
  EXPECT_EQ(ErrorReason(4242), "Systemfehler 4242");
  for (int error = 0; error < 200; ++error) {
    SCOPED_TRACE(error);
    const std::string reason = ErrorReason(error);
    EXPECT_NE(reason, std::strerror(error));
    EXPECT_FALSE(reason.empty());
    // UTF-8, as every text of the program: plain ASCII or whole two-byte letters (umlauts, ß).
    for (std::size_t i = 0; i < reason.size(); ++i) {
      const auto byte = static_cast<unsigned char>(reason[i]);
      if (byte < 0x80) continue;
      // An assertion that stops, because the next line reads the byte after this one. For ä, 0xC3
      // passes here and ++i moves to 0xA4, whose top two bits give 0x80.
      ASSERT_TRUE(byte >= 0xC2 && byte <= 0xDF && i + 1 < reason.size()) << reason;
      EXPECT_EQ(static_cast<unsigned char>(reason[++i]) & 0xC0, 0x80) << reason;
    }
  }
}

}  // namespace
}  // namespace kanalkit

// The files a whole-radio backup leaves: the image, the table and the record file of one read,
// all or none; and an image restore that refuses a file sends nothing.
#include <filesystem>

#include "fakes/fake_fixture.h"
#include "fakes/program_runs.h"
#include "fakes/results.h"
#include "fakes/system_files.h"
#include "shell/menus.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "table/chirp_image.h"
#include "table/record_file.h"

namespace kanalkit {
namespace {

// The trailing slash lets the tests append a sample's file name directly.
const std::string Data = std::string(KANALKIT_TEST_DATA) + "/real-memory/";

// Fixture for whole-radio backups and image restores. A test first fills the work folder and the
// fake radio, then calls Choose once per case. The checks afterwards read the radio, the window
// and the folder.
class ImageFilesTest : public fakes::FakesTest {
 protected:
  // Runs one menu choice on a new program until that program ends, and checks its exit code. Files
  // and radio bytes must be in place before the call, because the whole transfer happens inside
  // it. With image set, Read makes the whole-radio backup instead of the plain table readout;
  // restore names the file that Send takes.
  void Choose(MenuAction action, int expectedCode, bool image, const std::string& restore = "",
              bool withTermination = false) {
    ProgramOptions options{false, false, restore};
    options.image = image;
    // emplace destroys the program of an earlier case before it builds the next. The termination
    // object is handed over only on request, so a pending signal can end only a program built with
    // it.
    Program& p = program.emplace(fakes.Get(withTermination), options);
    // Without both flags a transfer only shows "Bitte CAT einstellen !" or "Bitte COM einstellen
    // !", and the program does not end.
    p.settings().portChosen = p.settings().speedChosen = true;
    fakes::WriteFile(SettingsFileName, "KANALKIT.INI\r\nCOM:1\r\nCAT:9600\r\n");
    EXPECT_TRUE(fakes::ChoiceEnds(p, MenuSlotOf(action, 0), expectedCode));
  }
  // Copies the sample dump into the fake radio, byte n of the file to address n, so the dump must
  // not be longer than the radio's memory. Fresh has to run before this, not after it.
  void LoadUsRadio() {
    const std::string bytes = fakes::ReadFile(Data + "ft857-us-allrecs.eeprom");
    for (std::size_t a = 0; a < bytes.size(); ++a)
      radio.memory[a] = static_cast<std::uint8_t>(bytes[a]);
  }
  // Empty until Choose builds the program, so that a test can prepare its files and the radio
  // first.
  std::optional<Program> program;
};

// The box, the image, the table and the record file are checked against the same 189 channels, and
// both older files must survive under their backup names.
TEST_F(ImageFilesTest, ABackupLeavesTheImageTheTableAndTheRecordFileOfOneRead) {
  fakes::WriteFile("KANALKIT.CSV", "m;s;MNr\r\nan older readout\r\n");
  fakes::WriteFile("KANALKIT.img", "the older image");
  LoadUsRadio();
  Choose(MenuAction::Read, ExitDone, true);
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0],
            "Fertig: 189 Kanäle gelesen, gespeichert in KANALKIT.CSV\n"
            "Das ganze Abbild für CHIRP ist in KANALKIT.img (FT-857/897 (US)).\n"
            "Die vorige Tabelle ist in KANALKIT.BAK.");
  const Result<ChirpImage> image = DecodeChirpImage(fakes::ReadFile("KANALKIT.img"));
  ASSERT_TRUE(image) << fakes::ReasonOf(image);
  EXPECT_EQ(image->model, ImageModel::Us);
  // Both ends are included: 0x1D9E - 0x0068 + 1 = 7479 bytes are compared, and bytes outside that
  // range are not. ASSERT stops at the first difference and prints its address in decimal.
  for (int a = 0x0068; a <= 0x1D9E; ++a) ASSERT_EQ(image->At(a), radio.memory[a]) << a;
  // The table and the record file are the readout's of the same bytes, tied to each other.
  StringSource source(fakes::ReadFile("KANALKIT.MEM"));
  const Result<ChannelMemoryImage> records = DecodeRecordFile(source);
  ASSERT_TRUE(records) << fakes::ReasonOf(records);
  EXPECT_EQ(records->ChannelsInUse(), 189);
  StringSource table(fakes::ReadFile("KANALKIT.CSV"));
  // Belonging is checked on the table as it was saved, so the two files must match on disk and not
  // just in memory.
  EXPECT_TRUE(RecordFileBelongsTo(*records, table));
  // The older image went with the older table.
  EXPECT_EQ(fakes::ReadFile("KANALKIT.BAK.img"), "the older image");
}

// A region word of neither sample: the image in the standard layout, and the box says how to
// choose the model.
TEST_F(ImageFilesTest, AnUnknownModelIsSaidWithTheWayToChooseIt) {
  LoadUsRadio();
  // Changes only the first byte of the word and keeps the sample's second, 06. That is why the box
  // says "12 06" and the image begins with these two bytes.
  radio.memory[0x0004] = 0x12;
  Choose(MenuAction::Read, ExitDone, true);
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0],
            "Fertig: 189 Kanäle gelesen, gespeichert in KANALKIT.CSV\n"
            "Das ganze Abbild für CHIRP ist in KANALKIT.img (FT-857/897).\n"
            "Das Modell wurde nicht erkannt (Jumper-Wort 12 06): das Abbild ist als FT-857/897 "
            "geschrieben. Ist es ein US-Gerät (60-m-Kanäle), lesen Sie mit kanalkit --image=us "
            "noch einmal; kanalkit --image=non-us wählt das andere Modell, ohne zu fragen.");
  EXPECT_EQ(fakes::ReadFile("KANALKIT.img").substr(0, 2), "\x12\x06");
  // The length is given because the first byte is zero: without it the literal would end there and
  // the expected string would be empty.
  EXPECT_EQ(fakes::ReadFile("KANALKIT.img").substr(7341, 2), std::string("\x00\xff", 2));
}

// Each case breaks off the read in another way, and the older table and image must stay under
// their own names with their old contents.
TEST_F(ImageFilesTest, AnInterruptedBackupWritesNoFileAndMovesNone) {
  struct Case {
    const char* what;
    // Only a positive value is passed to the radio; -1 leaves it answering throughout.
    int silentFromFrame;
    int key;
    bool signal;
  } const cases[] = {
      {"silent half way", 3000, 0, false},
      {"Escape after a few runs", -1, KeyEscape, false},
      {"a termination signal", -1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    fakes::WriteFile("KANALKIT.CSV", "m;s;MNr\r\nan older readout\r\n");
    fakes::WriteFile("KANALKIT.img", "the older image");
    LoadUsRadio();
    if (c.silentFromFrame > 0) radio.silentFromFrame = c.silentFromFrame;
    // Acts on the fifth poll for a key, when the read is already under way. In the silent case
    // neither condition holds, so the callback does nothing.
    window.onTakeKey = [&](int call) {
      if (call != 5) return;
      if (c.key != 0) window.PressKey(c.key);
      if (c.signal) fakes.termination.pending = 15;
    };
    // Escape is the user's own choice and counts as done, while a radio that falls silent leaves
    // the job incomplete. A signal is reported by its number and, as the checks below show,
    // without a box.
    const int code = c.signal             ? ExitSignalBase + 15
                     : c.key == KeyEscape ? ExitDone
                                          : ExitIncomplete;
    Choose(MenuAction::Read, code, true, "", c.signal);
    if (c.signal) {
      EXPECT_TRUE(window.messages.empty());
    } else {
      ASSERT_EQ(window.messages.size(), 1u);
      EXPECT_NE(
          window.messages[0].find("Keine Datei wurde geschrieben; die vorigen sind unverändert."),
          std::string::npos)
          << window.messages[0];
    }
    // It stopped well inside the read.
    EXPECT_GT(radio.frames.size(), 100u);
    // The radio falls silent from frame 3000, so the limit leaves room for a few frames sent after
    // that.
    EXPECT_LT(radio.frames.size(), 4000u);
    EXPECT_EQ(fakes::ReadFile("KANALKIT.CSV"), "m;s;MNr\r\nan older readout\r\n");
    EXPECT_EQ(fakes::ReadFile("KANALKIT.img"), "the older image");
    // No backup name may appear: the older table must not be moved until the whole read has
    // succeeded.
    EXPECT_FALSE(std::filesystem::exists("KANALKIT.BAK"));
    EXPECT_FALSE(std::filesystem::exists("KANALKIT.MEM"));
  }
}

TEST_F(ImageFilesTest, TheImageIsNeverWrittenThroughALink) {
  if (!fakes::SymlinksWork()) GTEST_SKIP() << fakes::MissingOnThisSystem();
  fakes::WriteFile("user.bin", "the user's own file");
  ASSERT_TRUE(fakes::MakeSymlink("user.bin", "KANALKIT.img"));
  LoadUsRadio();
  Choose(MenuAction::Read, ExitDone, true);
  EXPECT_EQ(fakes::ReadFile("user.bin"), "the user's own file");
  // is_symlink looks at the name itself and does not follow it, so this shows that the link was
  // replaced and not written through.
  EXPECT_FALSE(std::filesystem::is_symlink("KANALKIT.img"));
  EXPECT_EQ(fakes::ReasonOf(DecodeChirpImage(fakes::ReadFile("KANALKIT.img"))), "");
}

// A file of the wrong length must be refused before the first frame goes out.
TEST_F(ImageFilesTest, ARefusedImageSendsNothing) {
  const std::string chirps = fakes::ReadFile(Data + "Yaesu_FT-857_897_US.img");
  struct Case {
    const char* what;
    // The table's header has 44 characters and a two-byte line end, which gives the 46 bytes named
    // in its reason.
    std::string bytes;
    const char* reason;
  } const cases[] = {
      {"one byte short", chirps.substr(0, 7480), "die Datei ist 7480 Bytes lang"},
      {"a table", "m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\n",
       "die Datei ist 46 Bytes lang"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    LoadUsRadio();
    fakes::WriteFile("EDITED.img", c.bytes);
    // The path comes from the options, so no file needs to be selected in the dialog.
    Choose(MenuAction::Send, ExitIncomplete, false, "EDITED.img");
    EXPECT_TRUE(radio.frames.empty());
    ASSERT_EQ(window.messages.size(), 1u);
    // The opening sentence is the same for both files; the reason that follows it differs and is
    // searched for separately.
    EXPECT_TRUE(window.messages[0].starts_with(
        "Die Datei EDITED.img ist weder eine Speicherdatei von kanalkit noch ein CHIRP-Abbild "
        "eines FT-857: "))
        << window.messages[0];
    EXPECT_NE(window.messages[0].find(c.reason), std::string::npos) << window.messages[0];
  }
}

}  // namespace
}  // namespace kanalkit

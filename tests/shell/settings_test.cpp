/*
 * Checks how the settings file is read at the start and written before a transfer, with fake
 * radio, window and clock. `LoadSettings` takes port and speed from the file, shows its lines,
 * waits and clears the window. On the way out, `Prepare` opens a link and hands `PrepareLink` a
 * callback that saves the settings when the file is missing or `changed` is set. A failed save is
 * reported in the window and does not keep the link from opening.
 */
#include "shell/settings.h"

#include <cstdio>
#include <filesystem>

#include "fakes/fake_fixture.h"
#include "fakes/system_files.h"
#include "shell/prepare_link.h"

namespace kanalkit {
namespace {

using fakes::Waited;

class SettingsFileTest : public fakes::FakesTest {
 protected:
  // Prepares a link as a transfer does, saving the settings when needed.
  OpenResult Prepare() {
    // The link lives for this one call, so each `Prepare` in a test opens anew while `settings`
    // and the file persist.
    CatLink link(radio, clock, nullptr);
    return PrepareLink(link, window, settings.Port(),
                       [this] { SaveSettingsIfNeeded(settings, window); });
  }
  Settings settings;
};

TEST_F(SettingsFileTest, LoadSettingsTakesPortAndSpeedByTheLineRules) {
  struct Case {
    const char* what;
    // A std::string because one case starts with a NUL byte and needs its length given.
    std::string file;
    int port;
    const char* speed;
    // The last line of a kind decides whether a value counts as chosen. After CAT:9600 and
    // CAT:1200 the speed is still 9600, but `speedChosen` is false.
    bool portChosen, speedChosen;
    // Lines after the first one appear even when their value is refused; if the first line is not
    // recognised, nothing appears.
    std::vector<std::string> shown;
    // Only a refused port brings a message; a refused speed passes silently.
    int messages;
  } cases[] = {
      {"the written form",
       "KANALKIT.INI\r\nCOM:3\r\nCAT:38400\r\n",
       3,
       "38400",
       true,
       true,
       {"COM:3", "CAT:38400"},
       0},
      {"port above 5", "KANALKIT.INI\r\nCOM:7\r\n", 1, "4800", false, false, {"COM:7"}, 1},
      {"port 0", "KANALKIT.INI\r\nCOM:0\r\n", 1, "4800", false, false, {"COM:0"}, 1},
      {"port no digit", "KANALKIT.INI\r\nCOM:x\r\n", 1, "4800", false, false, {"COM:x"}, 1},
      {"two digits", "KANALKIT.INI\r\nCOM:41\r\n", 1, "4800", false, false, {"COM:41"}, 1},
      {"a digit and more", "KANALKIT.INI\r\nCOM:3x\r\n", 1, "4800", false, false, {"COM:3x"}, 1},
      {"no value", "KANALKIT.INI\r\nCOM:\r\n", 1, "4800", false, false, {"COM:"}, 1},
      {"without the colon", "KANALKIT.INI\r\nCOM2\r\n", 2, "4800", true, false, {"COM2"}, 0},
      {"blank after the colon",
       "KANALKIT.INI\r\nCAT: 9600\r\n",
       1,
       "4800",
       false,
       false,
       {"CAT: 9600"},
       0},
      {"speed not offered",
       "KANALKIT.INI\r\nCAT:19200\r\n",
       1,
       "4800",
       false,
       false,
       {"CAT:19200"},
       0},
      {"small letters are no setting",
       "KANALKIT.INI\r\ncat:9600\r\n",
       1,
       "4800",
       false,
       false,
       {"cat:9600"},
       0},
      {"blanks around the first line",
       "  KANALKIT.INI  \r\n  COM:4  \r\n",
       4,
       "4800",
       true,
       false,
       {"COM:4"},
       0},
      {"a tab is no blank", "\tKANALKIT.INI\r\nCOM:4\r\n", 1, "4800", false, false, {}, 0},
      {"line feeds alone, no final line end",
       "KANALKIT.INI\nCAT:9600\nCOM:5",
       5,
       "9600",
       true,
       true,
       {"CAT:9600", "COM:5"},
       0},
      {"later lines override",
       "KANALKIT.INI\r\nCAT:9600\r\nCAT:1200\r\nCOM:2\r\nCOM:3\r\n",
       3,
       "9600",
       true,
       false,
       {"CAT:9600", "CAT:1200", "COM:2", "COM:3"},
       0},
      {"a foreign file", "[settings]\r\nCOM:3\r\n", 1, "4800", false, false, {}, 0},
      {"lines beyond the first hundred are not read",
       "KANALKIT.INI\r\n" + std::string(99, '\n') + "COM:4\r\nCOM:5\r\n", 4, "4800", true, false,
       [] {
         // The hundred counts from the line after KANALKIT.INI: 99 empty lines and COM:4 fill it,
         // so COM:5 as the 101st has no effect.
         std::vector<std::string> shown(99);
         shown.push_back("COM:4");
         return shown;
       }(),
       0},
      {"an empty file", "", 1, "4800", false, false, {}, 0},
      {"binary garbage", std::string("\0\xFF\x1A\r\n\n\x80", 7), 1, "4800", false, false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    fakes::WriteFile(SettingsFileName, c.file);
    Settings loaded;
    LoadSettings(loaded, window, clock);
    EXPECT_EQ(loaded.port.Number(), c.port);
    EXPECT_EQ(std::to_string(BaudRate(loaded.speed)), c.speed);
    EXPECT_EQ(loaded.portChosen, c.portChosen);
    EXPECT_EQ(loaded.speedChosen, c.speedChosen);
    // Loading must not mark the settings as changed, or the next transfer would rewrite the file.
    EXPECT_FALSE(loaded.changed);
    EXPECT_EQ(window.lines, c.shown);
    EXPECT_EQ(window.messages.size(), static_cast<std::size_t>(c.messages));
    if (c.messages) {
      EXPECT_EQ(window.messages[0], "COM: 1...5 !");
    }
    // The total wait is the same in each case, even when there was nothing to show.
    EXPECT_EQ(clock.waited, std::chrono::milliseconds(ShowSettingsWait).count());
    EXPECT_EQ(Transcript().back(), "clear");
    // The wait comes directly before the clearing; the other way round, nobody could read the
    // lines.
    EXPECT_EQ(Transcript().at(Transcript().size() - 2), Waited(ShowSettingsWait));
  }
}

// Such a device never reports an end of file, so a reader without a limit would hang here instead
// of failing.
TEST_F(SettingsFileTest, SettingsNameLinkedToADeviceIsNotReadForever) {
  if (fakes::EndlessDevice().empty()) GTEST_SKIP() << fakes::MissingOnThisSystem();
  ASSERT_TRUE(fakes::MakeSymlink(fakes::EndlessDevice(), SettingsFileName));
  LoadSettings(settings, window, clock);
  EXPECT_FALSE(settings.portChosen);
  EXPECT_FALSE(settings.speedChosen);
  EXPECT_TRUE(window.lines.empty());
}

TEST_F(SettingsFileTest, FileIsWrittenOnlyWhenMissingOrChanged) {
  // `changed` stays unset here: the file is written because it is missing.
  settings.port = ComPort(2);
  settings.speed = CatSpeed::Baud9600;
  EXPECT_EQ(Prepare().status, OpenStatus::Ok);
  EXPECT_EQ(fakes::ReadFile(SettingsFileName), "KANALKIT.INI\r\nCOM:2\r\nCAT:9600\r\n");

  // Present and unchanged: left as it is, even in a form the program would not write.
  const std::string own = "KANALKIT.INI\r\nCOM:2\r\nCAT:9600\r\n; mine\r\n";
  fakes::WriteFile(SettingsFileName, own);
  EXPECT_EQ(Prepare().status, OpenStatus::Ok);
  EXPECT_EQ(fakes::ReadFile(SettingsFileName), own);

  // The rewrite replaces the whole file, so the owner's extra line "; mine" is gone afterwards.
  settings.changed = true;
  settings.speed = CatSpeed::Baud38400;
  EXPECT_EQ(Prepare().status, OpenStatus::Ok);
  EXPECT_EQ(fakes::ReadFile(SettingsFileName), "KANALKIT.INI\r\nCOM:2\r\nCAT:38400\r\n");
}

TEST_F(SettingsFileTest, SettingsThatCannotBeWrittenAreReportedAndTheLinkStillOpens) {
  struct Case {
    const char* what;
    // Ten bytes are fewer than the twelve of "KANALKIT.INI", so under the size limit not even the
    // first line fits.
    bool (*prepare)();  // false where this system cannot make the case
  } cases[] = {
      {"a folder of that name", [] { return std::filesystem::create_directory(SettingsFileName); }},
      {"a full disk", [] { return fakes::LimitFileSize(10); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    if (!c.prepare()) {
      // GTEST_SKIP would leave the whole test, and with it the cases still to come.
      std::printf("left out: %s (%s)\n", c.what, fakes::MissingOnThisSystem().c_str());
      continue;
    }
    settings.changed = true;
    const OpenStatus status = Prepare().status;
    // Lifted before the checks, because a failing ASSERT returns at once and would leave the limit
    // in force.
    fakes::LiftFileSizeLimit();
    EXPECT_EQ(status, OpenStatus::Ok);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_NE(window.messages[0].find("KANALKIT.INI"), std::string::npos);
    // Nothing half-written is left to pass for settings at the next start.
    EXPECT_FALSE(std::filesystem::is_regular_file(SettingsFileName));
  }
}

}  // namespace
}  // namespace kanalkit

#include "shell/menus.h"

#include "fakes/fake_fixture.h"
#include "platform/files.h"
#include "shell/program_state.h"

namespace kanalkit {
namespace {

TEST(MenuTextsTest, FixedDataFillsTheSlotsAndBuildsFourMenus) {
  FillMenuTexts();
  const MenuTextSlots expected = {"CA&T",
                                  "&4800",
                                  "&9600",
                                  "&38400",
                                  "&Ende",
                                  "",
                                  "&COM",
                                  "COM&1",
                                  "COM&2",
                                  "COM&3",
                                  "COM&4",
                                  "COM&5",
                                  "&Ende",
                                  "",
                                  "&Daten",
                                  "&Vom FT857D lesen",
                                  "&Zum FT857D senden",
                                  "&Ende",
                                  "",
                                  "&Info",
                                  "&Info",
                                  "&Ende",
                                  "",
                                  "",
                                  "",
                                  ""};
  EXPECT_EQ(MenuTexts(), expected);

  std::vector<MenuSpec> menus = BuildMenus(MenuTexts());
  ASSERT_EQ(menus.size(), 4u);
  EXPECT_EQ(menus[0].title, "CA&T");
  EXPECT_EQ(menus[1].title, "&COM");
  EXPECT_EQ(menus[2].title, "&Daten");
  EXPECT_EQ(menus[3].title, "&Info");
  std::vector<int> slots;
  for (const MenuSpec& menu : menus) {
    for (const MenuItemSpec& item : menu.items) {
      slots.push_back(item.slot);
      EXPECT_EQ(item.text, MenuTexts()[item.slot]);
    }
  }
  EXPECT_EQ(slots, (std::vector<int>{1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 15, 16, 17, 20, 21}));
}

class MenuDispatchTest : public fakes::FakePlatformTest {
 protected:
  void SetUp() override {
    FakePlatformTest::SetUp();
    FillMenuTexts();
  }
};

TEST_F(MenuDispatchTest, SpeedAndPortChoicesOnlyChangeTheState) {
  struct Case {
    int slot;
    const char* speed;
    int port;
    bool speedChosen, portChosen, changed;
  } cases[] = {
      {1, "4800", 1, true, false, false},  // the preset speed: chosen now, but no change
      {2, "9600", 1, true, false, true},   {3, "38400", 1, true, false, true},
      {7, "4800", 1, false, true, false},  // the preset port
      {8, "4800", 2, false, true, true},   {11, "4800", 5, false, true, true},
      {5, "4800", 1, false, false, false},  // an empty slot does nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    ResetProgramState();
    OnMenuChoice(c.slot);
    EXPECT_EQ(State().CatSpeed, c.speed);
    EXPECT_EQ(State().PortNumber, c.port);
    EXPECT_EQ(State().SpeedChosen, c.speedChosen);
    EXPECT_EQ(State().PortChosen, c.portChosen);
    EXPECT_EQ(State().SettingsChanged, c.changed);
  }
  EXPECT_TRUE(window.messages.empty());
  EXPECT_TRUE(window.lines.empty());

  // Choosing again what is already set leaves an earlier change noted.
  OnMenuChoice(2);
  OnMenuChoice(2);
  EXPECT_TRUE(State().SettingsChanged);
}

TEST_F(MenuDispatchTest, TransfersWithoutSpeedOrPortShowWhatIsMissing) {
  struct Case {
    bool speedChosen, portChosen;
    std::vector<std::string> messages;
  } cases[] = {
      {false, false, {"Bitte CAT einstellen !", "Bitte COM einstellen !"}},
      {false, true, {"Bitte CAT einstellen !"}},
      {true, false, {"Bitte COM einstellen !"}},
  };
  for (int slot : {15, 16}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(slot);
      window.messages.clear();
      State().SpeedChosen = c.speedChosen;
      State().PortChosen = c.portChosen;
      EXPECT_FALSE(EndsProgram([slot] { OnMenuChoice(slot); }));
      EXPECT_EQ(window.messages, c.messages);
      EXPECT_TRUE(window.messageIcons.empty() ||
                  window.messageIcons.back() == MessageIcon::Warning);
    }
  }
  EXPECT_TRUE(radio.frames.empty());
  EXPECT_FALSE(FileExists(SettingsFileName));
}

TEST_F(MenuDispatchTest, EveryEndItemEndsWithoutTouchingTheSettings) {
  for (int slot : {4, 12, 17, 21}) {
    SCOPED_TRACE(slot);
    OnMenuChoice(8);  // a changed port must not reach the file through "Ende"
    EXPECT_TRUE(EndsProgram([slot] { OnMenuChoice(slot); }));
    EXPECT_FALSE(FileExists(SettingsFileName));
    EXPECT_EQ(fakes::Transcript().back(), "exit 0");
  }
}

}  // namespace
}  // namespace kanalkit

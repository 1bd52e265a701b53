/*
 * Checks the menu table, the menus built from it, and what a choice does to the settings and the
 * program. The slot, an entry's index in MenuTable, ties these together: BuildMenus puts it in
 * each item, OnMenuChoice receives it and the window records it when a choice is marked. The table
 * tests need no program, while the dispatch tests run one on the fakes. Moving a table entry
 * therefore changes the numbers throughout these tests.
 */
#include "shell/menus.h"

#include "fakes/fake_fixture.h"
#include "fakes/program_runs.h"
#include "platform/files.h"
#include "shell/program.h"

namespace kanalkit {
namespace {

TEST(MenuTableTest, TheTableBuildsFourMenusWithTheirLabelsAndSlots) {
  // The position in this list is the slot, 0 to 25. Slots 0, 6, 14 and 19 are menu titles, and the
  // empty labels separate the menus or fill the end.
  const std::vector<std::string> labels = {"CA&T",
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
  std::vector<std::string> table;
  for (const MenuEntry& entry : MenuTable) table.emplace_back(entry.label);
  EXPECT_EQ(table, labels);

  const std::vector<MenuSpec> menus = BuildMenus();
  ASSERT_EQ(menus.size(), 4u);
  EXPECT_EQ(menus[0].title, "CA&T");
  EXPECT_EQ(menus[1].title, "&COM");
  EXPECT_EQ(menus[2].title, "&Daten");
  EXPECT_EQ(menus[3].title, "&Info");
  // Collects the slots in display order while checking that each item's text is the label found at
  // its slot.
  std::vector<int> slots;
  for (const MenuSpec& menu : menus) {
    for (const MenuItemSpec& item : menu.items) {
      slots.push_back(item.slot);
      EXPECT_EQ(item.text, MenuTable[static_cast<std::size_t>(item.slot)].label);
    }
  }
  // The gaps are the entries that give no item: 5, 13 and 18 are empty, 6, 14 and 19 are titles,
  // and the empty 22 to 25 add nothing after 21.
  EXPECT_EQ(slots, (std::vector<int>{1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 15, 16, 17, 20, 21}));

  // Each item stands for its action; relabelling one cannot change what it does.
  struct Item {
    int slot;
    MenuAction action;
    // The baud rate for a speed and the port number for a port; the other actions here carry 0.
    int value;
  } const items[] = {
      {1, MenuAction::Speed, 4800}, {3, MenuAction::Speed, 38400}, {4, MenuAction::End, 0},
      {7, MenuAction::Port, 1},     {11, MenuAction::Port, 5},     {15, MenuAction::Read, 0},
      {16, MenuAction::Send, 0},    {20, MenuAction::Info, 0},     {21, MenuAction::End, 0}};
  for (const Item& item : items) {
    SCOPED_TRACE(item.slot);
    EXPECT_EQ(MenuTable[static_cast<std::size_t>(item.slot)].action, item.action);
    EXPECT_EQ(MenuTable[static_cast<std::size_t>(item.slot)].value, item.value);
  }
}

// Group 0 means that an item belongs to no group and is left out here. So "Ende" in slots 4 and 12
// must not turn up, although it stands in the same menus as the speeds and ports.
TEST(MenuTableTest, SpeedsAndPortsAreTwoGroupsOfChoices) {
  std::vector<std::pair<int, int>> grouped;  // slot, group
  for (const MenuSpec& menu : BuildMenus()) {
    for (const MenuItemSpec& item : menu.items) {
      if (item.group != 0) grouped.emplace_back(item.slot, item.group);
    }
  }
  EXPECT_EQ(grouped, (std::vector<std::pair<int, int>>{
                         {1, 1}, {2, 1}, {3, 1}, {7, 2}, {8, 2}, {9, 2}, {10, 2}, {11, 2}}));
}

// Fixture for tests that send slots to a program. Window, radio and folder are shared by all
// programs of a test unless it calls Fresh or clears them itself.
class MenuDispatchTest : public fakes::FakesTest {
 protected:
  // Destroys the previous program and builds one with preset settings in its place, so a reference
  // from an earlier call no longer stands for the earlier program.
  Program& NewProgram() { return program.emplace(fakes.Get(), ProgramOptions{}); }
  std::optional<Program> program;
};

TEST_F(MenuDispatchTest, SpeedAndPortChoicesOnlyChangeTheSettings) {
  struct Case {
    // What the settings hold after this one choice on a new program. Slot 8, for example, sets
    // port 2, so portChosen and changed become true while speedChosen stays false.
    int slot;
    const char* speed;
    int port;
    bool speedChosen, portChosen, changed;
  } cases[] = {
      {1, "4800", 1, true, false, false},  // the preset speed: chosen now, but no change
      {2, "9600", 1, true, false, true},    {3, "38400", 1, true, false, true},
      {7, "4800", 1, false, true, false},  // the preset port
      {8, "4800", 2, false, true, true},    {11, "4800", 5, false, true, true},
      {5, "4800", 1, false, false, false},   // an empty slot does nothing
      {14, "4800", 1, false, false, false},  // nor does a title
      {26, "4800", 1, false, false, false},  // nor a slot beyond the table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    // A new program for each case, so that each starts again from 4800 and port 1.
    Program& p = NewProgram();
    p.OnMenuChoice(c.slot);
    EXPECT_EQ(std::to_string(BaudRate(p.settings().speed)), c.speed);
    EXPECT_EQ(p.settings().port.Number(), c.port);
    EXPECT_EQ(p.settings().speedChosen, c.speedChosen);
    EXPECT_EQ(p.settings().portChosen, c.portChosen);
    EXPECT_EQ(p.settings().changed, c.changed);
  }
  // The window is not reset between the cases, so this covers all of them at once.
  EXPECT_TRUE(window.messages.empty());
  EXPECT_TRUE(window.lines.empty());

  // Every speed and port choice is marked in its menu.
  window.checkedSlots.clear();
  Program& marked = NewProgram();
  marked.OnMenuChoice(3);
  marked.OnMenuChoice(9);
  marked.OnMenuChoice(15 - 14);  // 4800 after 38400
  // One mark per choice, in the order they were made: 38400, COM3, then 4800.
  EXPECT_EQ(window.checkedSlots, (std::vector<int>{3, 9, 1}));

  // Choosing again what is already set leaves an earlier change noted.
  Program& p = NewProgram();
  // The first choice moves 4800 to 9600 and notes the change. The second finds 9600 already set
  // and must not take the note back.
  p.OnMenuChoice(2);
  p.OnMenuChoice(2);
  EXPECT_TRUE(p.settings().changed);
}

// The expected slots follow from the table: port n is slot 6 + n, so COM:3 marks 9 and COM:2 marks
// 8. Speed marks come before port marks. A file without a CAT line leaves the speed unmarked
// although 4800 is preset, and COM:7 is outside 1 to 5, so only its speed is marked.
TEST_F(MenuDispatchTest, TheSettingsFileMarksItsChoicesButThePresetSpeedIsNone) {
  struct Case {
    const char* file;
    std::vector<int> marked;
  } const cases[] = {
      {"KANALKIT.INI\r\nCOM:3\r\nCAT:38400\r\n", {3, 9}},
      {"KANALKIT.INI\r\nCOM:2\r\n", {8}},
      {"KANALKIT.INI\r\nCAT:9600\r\nCOM:7\r\n", {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Fresh();
    fakes::WriteFile("KANALKIT.INI", c.file);
    Program& p = NewProgram();
    // An empty result means that the program goes on. The file must exist before this call, as
    // Begin would otherwise ask the disclaimer.
    EXPECT_FALSE(p.Begin());
    EXPECT_EQ(window.checkedSlots, c.marked);
  }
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
      // The window is shared by all cases, so boxes of the case before would be counted again.
      window.messages.clear();
      window.messageIcons.clear();
      Program& p = NewProgram();
      p.settings().speedChosen = c.speedChosen;
      p.settings().portChosen = c.portChosen;
      // The program must stay open so that the user can still choose what is missing.
      EXPECT_FALSE(fakes::ChoiceEnds(p, slot));
      // With both missing there are two boxes, CAT before COM.
      EXPECT_EQ(window.messages, c.messages);
      for (MessageIcon icon : window.messageIcons) EXPECT_EQ(icon, MessageIcon::Warning);
    }
  }
  // Checked once after all six runs: none of them may send a frame or save the settings.
  EXPECT_TRUE(radio.frames.empty());
  EXPECT_FALSE(FileExists(SettingsFileName));
}

// Slots 4, 12, 17 and 21 are the last items of the four menus.
TEST_F(MenuDispatchTest, EveryEndItemEndsWithoutTouchingTheSettings) {
  for (int slot : {4, 12, 17, 21}) {
    SCOPED_TRACE(slot);
    Program& p = NewProgram();
    p.OnMenuChoice(8);  // a changed port must not reach the file through "Ende"
    EXPECT_TRUE(fakes::ChoiceEnds(p, slot, ExitDone));
    EXPECT_FALSE(FileExists(SettingsFileName));
    EXPECT_EQ(Transcript().back(), "closewindow");
  }
}

}  // namespace
}  // namespace kanalkit

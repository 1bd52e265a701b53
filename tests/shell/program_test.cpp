#include "shell/startup.h"

#include "fakes/fake_fixture.h"
#include "link/serial_port.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "shell/about.h"
#include "shell/program_state.h"
#include "shell/settings_file.h"

namespace kanalkit {
namespace {

TEST(MainWindowGeometryTest, FollowsTheScreenSize) {
  struct Case {
    ScreenSize screen;
    int left, top, width, height;
  } cases[] = {
      {{1024, 768}, 171, 10, 682, 576},
      {{800, 600}, 134, 10, 532, 450},
      {{1920, 1080}, 320, 10, 1280, 810},
  };
  for (const Case& c : cases) {
    WindowGeometry g = MainWindowGeometry(c.screen);
    EXPECT_EQ(g.left, c.left);
    EXPECT_EQ(g.top, c.top);
    EXPECT_EQ(g.width, c.width);
    EXPECT_EQ(g.height, c.height);
  }
}

using StartUpTest = fakes::FakePlatformTest;

TEST_F(StartUpTest, OpensTheTitledWindowAndAsksTheDisclaimerWithoutSettings) {
  window.answers = {"Ja"};
  StartUp();
  auto& t = fakes::Transcript();
  EXPECT_EQ(t.at(0), "open 171 10 682 576");
  EXPECT_EQ(t.at(1), "title KANALKIT.EXE = Testversion de QQ0QQ   20.02.2008");
  const std::vector<std::string> disclaimer = {
      "",
      "  - - - - > Wichtig !  < - - - - -",
      "",
      "Benutzung des Programms auf eigene Gefahr",
      "",
      "Ist der angeschlossene TRX ein YAESU FT-857D ?",
      "",
      "Durch Programmstart wird der Haftungsausschlu\xDF",
      "ausdr\xFC"
      "cklich anerkannt!",
      "",
      "Sind Sie mit allem einverstanden ?",
      "",
      "Tippen Sie \"Nein\" f\xFCr Abbruch",
      "oder Weitermachen = \"Ja\" : ? Ja",
  };
  EXPECT_EQ(window.lines, disclaimer);
  EXPECT_EQ(window.menus.size(), 4u);
  EXPECT_EQ(t.back(), "eventloop");
  EXPECT_EQ(t.at(t.size() - 3), "clear");  // cleared before the menu bar appears
  EXPECT_FALSE(FileExists(SettingsFileName));
}

TEST_F(StartUpTest, OnlyJaBeforeTheFirstCommaAcceptsTheDisclaimer) {
  struct Case {
    const char* answer;
    bool accepted;
  } cases[] = {
      {"Ja", true},      {"Ja,und weiter", true}, {"Ja,", true},  {"Nein", false},   {"ja", false},
      {"JA", false},     {" Ja", false},          {"Ja ", false}, {"\"Ja\"", false}, {"", false},
      {"Jawohl", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    TearDown();
    SetUp();
    window.answers = {c.answer};
    bool ended = EndsProgram([] { StartUp(); });
    EXPECT_EQ(ended, !c.accepted);
    EXPECT_EQ(window.menus.empty(), !c.accepted);
  }
}

TEST_F(StartUpTest, ASettingsFileReplacesTheDisclaimerEvenWhenItIsNotValid) {
  fakes::WriteFile(SettingsFileName, "nonsense\r\n");
  StartUp();
  EXPECT_TRUE(window.lines.empty());
  EXPECT_EQ(window.menus.size(), 4u);
  EXPECT_FALSE(State().PortChosen);
}

TEST_F(StartUpTest, EndProgramRunsItsStepsInOrder) {
  fakes::WriteFile(SettingsFileName, "KANALKIT.INI\r\nCOM:2\r\nCAT:9600\r\n");
  StartUp();
  PrepareLink();
  fakes::Transcript().clear();
  EXPECT_TRUE(EndsProgram([] { EndProgram(); }));
  EXPECT_EQ(fakes::Transcript(),
            (std::vector<std::string>{"clear", "wait 990", "wait 275", "closeport", "wait 275",
                                      "removemenubar", "closewindow", "exit 0"}));
  EXPECT_FALSE(Port().PortOpen);
}

TEST_F(StartUpTest, AboutTextStaysUntilAKey) {
  fakes::WriteFile(SettingsFileName, "KANALKIT.INI\r\n");
  StartUp();

  // A key pressed while the menus waited is taken at once, after the pause.
  window.PressKey('x');
  ShowAbout();
  ASSERT_EQ(window.lines.size(), 34u);
  EXPECT_EQ(window.lines[1], "   Verwendung ausschlie\xDFlich im Amateurfunk");
  for (int i : {32, 33}) {
    EXPECT_EQ(window.lines[i].substr(0, 3), "   ");
    EXPECT_NE(window.lines[i].find("QQ0QQ"), std::string::npos);
  }
  EXPECT_EQ(fakes::Transcript().back(), "clear");
  EXPECT_EQ(std::count(fakes::Transcript().begin(), fakes::Transcript().end(), "waitforkey 100000"),
            0);

  // Without a key the window waits, for at most 100 s without an event.
  fakes::Transcript().clear();
  window.onWaitForKey = [this] { window.PressKey(' '); };
  ShowAbout();
  auto& t = fakes::Transcript();
  EXPECT_EQ(t.at(t.size() - 2), "waitforkey 100000");
  EXPECT_EQ(t.back(), "clear");
  EXPECT_TRUE(window.keys.empty());
}

}  // namespace
}  // namespace kanalkit

#include "shell/program.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "codec/record_layout.h"
#include "fakes/fake_fixture.h"
#include "fakes/program_runs.h"
#include "platform/files.h"
#include "platform/port_texts.h"
#include "shell/about.h"
#include "shell/menus.h"
#include "shell/prepare_link.h"
#include "shell/settings.h"

namespace kanalkit {
namespace {

using fakes::RadioFault;
using fakes::Waited;

constexpr const char* Header = "m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\n";

int SlotOf(MenuAction action) {
  for (std::size_t i = 0; i < MenuTable.size(); ++i) {
    if (MenuTable[i].action == action) return static_cast<int>(i);
  }
  return -1;
}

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

class ProgramTest : public fakes::FakesTest {
 protected:
  Program& NewProgram(ProgramOptions options = {}, bool withTermination = false) {
    return program.emplace(fakes.Get(withTermination), options);
  }
  // A program whose port and speed are chosen, as after a settings file.
  Program& ReadyProgram(ProgramOptions options = {}, bool withTermination = false) {
    Program& p = NewProgram(options, withTermination);
    p.settings().portChosen = p.settings().speedChosen = true;
    p.settings().speed = CatSpeed::Baud9600;
    fakes::WriteFile(SettingsFileName, "KANALKIT.INI\r\nCOM:1\r\nCAT:9600\r\n");
    return p;
  }
  // Runs a menu choice to the end of the program; true when it ended with the code given.
  bool Choose(MenuAction action, int expectedCode) {
    return fakes::ChoiceEnds(*program, SlotOf(action), expectedCode);
  }
  void Select(const std::string& table) {
    fakes::WriteFile("FT_TEST.CSV", table);
    window.fileToSelect = (workDir / "FT_TEST.CSV").string();
  }
  // The status line was emptied after its last text, before any closing message box and before
  // the end cleared the window.
  void ExpectStatusEmptiedBeforeTheEnd() {
    const auto& t = Transcript();
    auto last = [&](auto matches) {
      for (std::size_t i = t.size(); i-- > 0;) {
        if (matches(t[i])) return static_cast<long>(i);
      }
      return -1L;
    };
    const long status = last([](const std::string& e) { return e.rfind("status", 0) == 0; });
    ASSERT_GE(status, 0);
    EXPECT_EQ(t[static_cast<std::size_t>(status)], "status ");
    EXPECT_LT(status, last([](const std::string& e) { return e == "clear"; }));
    const long box = last([](const std::string& e) { return e.rfind("message ", 0) == 0; });
    if (box >= 0) {
      EXPECT_LT(status, box);
    }
  }
  std::optional<Program> program;
};

TEST_F(ProgramTest, OpensTheTitledWindowAndAsksTheDisclaimerWithoutSettings) {
  window.answers = {"Ja"};
  NewProgram().StartUp();
  auto& t = Transcript();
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
      "Durch Programmstart wird der Haftungsausschluß",
      "ausdrücklich anerkannt!",
      "",
      "Sind Sie mit allem einverstanden ?",
      "",
      "Tippen Sie \"Nein\" für Abbruch",
      "oder Weitermachen = \"Ja\" : ? Ja",
  };
  EXPECT_EQ(window.lines, disclaimer);
  EXPECT_EQ(window.menus.size(), 4u);
  EXPECT_EQ(t.back(), "eventloop");
  EXPECT_EQ(t.at(t.size() - 3), "clear");  // cleared before the menu bar appears
  EXPECT_FALSE(FileExists(SettingsFileName));
}

TEST_F(ProgramTest, OnlyJaBeforeTheFirstCommaAcceptsTheDisclaimer) {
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
    Fresh();
    window.answers = {c.answer};
    Program& p = NewProgram();
    const std::optional<ProgramEnd> end = p.Begin();
    EXPECT_EQ(end, c.accepted ? std::nullopt : std::optional(ProgramEnd{{}, ExitDone}));
    EXPECT_EQ(window.menus.empty(), !c.accepted);
  }
}

TEST_F(ProgramTest, ASettingsFileReplacesTheDisclaimerEvenWhenItIsNotValid) {
  fakes::WriteFile(SettingsFileName, "nonsense\r\n");
  Program& p = NewProgram();
  p.StartUp();
  EXPECT_TRUE(window.lines.empty());
  EXPECT_EQ(window.menus.size(), 4u);
  EXPECT_FALSE(p.settings().portChosen);
}

TEST_F(ProgramTest, TheEventLoopHandsMenuChoicesToTheirActions) {
  fakes::WriteFile(SettingsFileName, "KANALKIT.INI\r\n");
  window.menuScript = {SlotOf(MenuAction::Speed) + 1, 9, SlotOf(MenuAction::End)};
  Program& p = NewProgram();
  EXPECT_TRUE(EndsProgram([&] { p.StartUp(); }, ExitDone));
  EXPECT_EQ(std::to_string(BaudRate(p.settings().speed)), "9600");
  EXPECT_EQ(p.settings().port, ComPort(3));
}

TEST_F(ProgramTest, EndProgramRunsItsStepsInOrder) {
  fakes::WriteFile(SettingsFileName, "KANALKIT.INI\r\nCOM:2\r\nCAT:9600\r\n");
  Program& p = NewProgram();
  p.StartUp();
  ASSERT_EQ(p.link().Open(p.settings().Port()).status, OpenStatus::Ok);
  Transcript().clear();
  EXPECT_TRUE(EndsProgram([&] { p.EndProgram({{}, ExitDone}); }, ExitDone));
  EXPECT_EQ(Transcript(),
            (std::vector<std::string>{"clear", Waited(EndWait), Waited(CatTimings.ClosePortWait),
                                      "closeport", Waited(CatTimings.ClosePortWait),
                                      "removemenubar", "closewindow", "exit 0"}));
  EXPECT_FALSE(p.link().IsOpen());
}

TEST_F(ProgramTest, AboutTextStaysUntilAKey) {
  fakes::WriteFile(SettingsFileName, "KANALKIT.INI\r\n");
  Program& p = NewProgram();
  p.StartUp();

  // A key pressed while the menus waited is taken at once, after the pause.
  window.PressKey('x');
  Transcript().clear();
  p.OnMenuChoice(SlotOf(MenuAction::Info));
  ASSERT_EQ(window.lines.size(), 34u);
  EXPECT_EQ(window.lines[1], "   Verwendung ausschließlich im Amateurfunk");
  for (std::size_t i : {32u, 33u}) {
    EXPECT_EQ(window.lines[i].substr(0, 3), "   ");
    EXPECT_NE(window.lines[i].find("QQ0QQ"), std::string::npos);
  }
  EXPECT_EQ(Transcript().back(), "clear");
  EXPECT_NE(std::find(Transcript().begin(), Transcript().end(), Waited(AboutKeyDelay)),
            Transcript().end());
  EXPECT_EQ(std::count(Transcript().begin(), Transcript().end(), "waitforkey 100000"), 0);

  // Without a key the window waits, for at most 100 s without an event.
  Transcript().clear();
  window.onWaitForKey = [this] { window.PressKey(' '); };
  p.OnMenuChoice(SlotOf(MenuAction::Info));
  auto& t = Transcript();
  EXPECT_EQ(t.at(t.size() - 2), "waitforkey " + std::to_string(AboutIdleMs));
  EXPECT_EQ(t.back(), "clear");
  EXPECT_TRUE(window.keys.empty());
}

TEST_F(ProgramTest, AFinishedTransferSaysWhatItDidAndEndsWithZero) {
  struct ReadCase {
    int mapByte;  // channels 1 to 8
    bool earlierTable;
    const char* box;
  } const reads[] = {
      {0x06, false, "Fertig: 2 Kanäle gelesen, gespeichert in KANALKIT.CSV"},
      {0x01, false, "Fertig: 1 Kanal gelesen, gespeichert in KANALKIT.CSV"},
      {0x00, false, "Fertig: kein belegter Kanal, 210 leere Zeilen gespeichert in KANALKIT.CSV"},
      {0x01, true,
       "Fertig: 1 Kanal gelesen, gespeichert in KANALKIT.CSV\n"
       "Die vorige Tabelle ist in KANALKIT.BAK."},
  };
  for (const ReadCase& c : reads) {
    SCOPED_TRACE(c.box);
    Fresh();
    if (c.earlierTable) fakes::WriteFile("KANALKIT.CSV", "m;s;MNr\r\nmy table\r\n");
    ReadyProgram();
    radio.memory[UsedMapBase + 1] = static_cast<std::uint8_t>(c.mapByte);
    EXPECT_TRUE(Choose(MenuAction::Read, ExitDone));
    EXPECT_EQ(window.messages, std::vector<std::string>{c.box});
    EXPECT_EQ(window.messageIcons, std::vector<MessageIcon>{MessageIcon::Information});
    EXPECT_EQ(window.lines.size(), 1u + 211u);  // the port line and the table
    ExpectStatusEmptiedBeforeTheEnd();
  }

  struct SendCase {
    std::string rows;
    std::size_t frames;
    const char* box;
  } const sends[] = {
      // On a radio with every channel empty: the used map read once (28 frames) and, as a row
      // writes, the filled map (28); each new channel written into its slot never filled (21:
      // the map pair read, cleared, 14 record pairs, the filled pair read and set, the used bit
      // set), an empty channel left empty without a frame.
      {"M; ;002;FM ;14550000;;;;\r\n", 28 + 28 + 21, "Fertig: 1 Kanal geschrieben"},
      {"M; ;002;FM ;14550000;;;;\r\nM; ;003;;;;;;\r\nM; ;004;USB; 1420000;;;;\r\n",
       28 + 28 + 21 + 21, "Fertig: 2 Kanäle geschrieben, 1 unverändert"},
      {"M; ;003;;;;;;\r\nM; ;004;;;;;;\r\n", 28, "Fertig: kein Kanal geschrieben, 2 unverändert"},
      {"", 0, "Fertig: kein Kanal geschrieben"},
      // Channel 2 in two rows: only the later is sent, and the box names the earlier.
      {"M; ;002;USB; 1420000;;;;\r\nM; ;003;;;;;;\r\nM; ;002;FM ;14550000;;;;\r\n", 28 + 28 + 21,
       "Fertig: 1 Kanal geschrieben, 1 unverändert\n1 Zeile nicht gesendet, eine spätere "
       "Zeile schreibt ihren Kanal:\nZeile 2: Kanal 2 steht auch in Zeile 4; gesendet wird Zeile "
       "4"},
  };
  for (const SendCase& c : sends) {
    SCOPED_TRACE(c.box);
    Fresh();
    ReadyProgram();
    Select(std::string(Header) + c.rows);
    EXPECT_TRUE(Choose(MenuAction::Send, ExitDone));
    EXPECT_EQ(window.messages, std::vector<std::string>{c.box});
    EXPECT_EQ(window.messageIcons, std::vector<MessageIcon>{MessageIcon::Information});
    EXPECT_EQ(radio.frames.size(), c.frames);
    ExpectStatusEmptiedBeforeTheEnd();
  }
}

// The waits a transfer runs through, by name, from the menu choice to the end of the program.
TEST_F(ProgramTest, ATransferWaitsForThePortAndTheEnd) {
  ReadyProgram();
  radio.memory[UsedMapBase + 1] = 0x02;  // channel 2 in use
  EXPECT_TRUE(Choose(MenuAction::Read, ExitDone));
  std::vector<std::string> waits;
  for (const std::string& e : Transcript()) {
    if (e.rfind("wait ", 0) == 0) waits.push_back(e);
  }
  std::vector<std::string> expected = {Waited(ShowPortWait), Waited(CatTimings.SelectPortWait),
                                       Waited(CatTimings.ClosePortWait),
                                       Waited(CatTimings.ClosePortWait)};
  // The map and channel 2's record, each run with one read more than it has bytes.
  for (int i = 0; i < 28 + 29; ++i) expected.push_back(Waited(CatTimings.PauseAfterCommand));
  for (const auto& w :
       {Waited(EndWait), Waited(CatTimings.ClosePortWait), Waited(CatTimings.ClosePortWait)})
    expected.push_back(w);
  EXPECT_EQ(waits, expected);
}

TEST_F(ProgramTest, FastModeIsChosenAtTheStartAndShownInTheStatus) {
  ReadyProgram({true});
  EXPECT_TRUE(program->link().Fast());
  radio.memory[UsedMapBase + 1] = 0xFF;
  EXPECT_TRUE(Choose(MenuAction::Read, ExitDone));
  // The map and each record in pairs, read twice, each with its two cross-check reads.
  EXPECT_EQ(radio.frames.size(), 30u + 8u * 30u);
  ASSERT_FALSE(window.statuses.empty());
  // The mode from the first status on; the measured time per command once the pace is known
  // (the fake radio answers within 5 ms, the guard is 5 ms).
  EXPECT_EQ(window.statuses.front().rfind("Schnellmodus", 0), 0u) << window.statuses.front();
  const auto paced = std::find_if(window.statuses.begin(), window.statuses.end(),
                                  [](auto& s) { return s.rfind("Schnellmodus (", 0) == 0; });
  ASSERT_NE(paced, window.statuses.end());
  EXPECT_EQ(paced->rfind("Schnellmodus (10 ms je Befehl) – Kanal ", 0), 0u) << *paced;
}

TEST_F(ProgramTest, SilentRadioShowsThe798BoxAndEndsWithOne) {
  // A readout: the window line stays as it was, the box says what is left: no row, as nothing
  // was confirmed since the map.
  fakes::WriteFile("KANALKIT.CSV", "m;s;MNr\r\nmy table\r\n");
  ReadyProgram();
  radio.memory[UsedMapBase + 1] = 0x06;  // channels 2 and 3
  radio.silentFromFrame = 28 + 29 + 5;   // inside channel 3's record
  EXPECT_TRUE(Choose(MenuAction::Read, ExitIncomplete));
  EXPECT_EQ(window.lines.back(), "798 Kein Empfang an COM1");
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0],
            "798 Kein Empfang an COM1\nIn KANALKIT.CSV steht noch kein Kanal.\n"
            "Die vorige Tabelle ist in KANALKIT.BAK.");
  EXPECT_EQ(window.messageIcons[0], MessageIcon::Stop);
  ExpectStatusEmptiedBeforeTheEnd();
  auto box = std::find(Transcript().begin(), Transcript().end(), "message " + window.messages[0]);
  ASSERT_NE(box, Transcript().end());
  EXPECT_EQ(*(box - 1), "line 798 Kein Empfang an COM1");

  // An upload: the box names the channel, and whether it was being read (nothing of it
  // written yet) or written.
  struct UploadCase {
    int silentFromFrame;
    const char* what;
  } const uploads[] = {
      {1, "gelesen wurde; er ist unverändert"},
      {28 + 28 + 5, "geschrieben wurde; er ist jetzt vielleicht leer"},
  };
  for (const UploadCase& c : uploads) {
    SCOPED_TRACE(c.what);
    Fresh();
    ReadyProgram();
    radio.silentFromFrame = c.silentFromFrame;
    Select(std::string(Header) + "M; ;012;FM ;14550000;;;;\r\n");
    EXPECT_TRUE(Choose(MenuAction::Send, ExitIncomplete));
    EXPECT_EQ(window.lines.back(), "798 Kein Empfang an COM1");
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0],
              std::string("798 Kein Empfang an COM1\nDas Funkgerät antwortete nicht mehr, als "
                          "Kanal 12 ") +
                  c.what + ". Senden Sie die Tabelle noch einmal.");
    EXPECT_EQ(window.messageIcons[0], MessageIcon::Stop);
    ExpectStatusEmptiedBeforeTheEnd();
  }

  // Where COM1 leads to a device of another name, the box names it too.
  Fresh();
  ReadyProgram();
  radio.fault = RadioFault::Silent;
  radio.device = "/dev/ttyUSB0";
  EXPECT_TRUE(Choose(MenuAction::Read, ExitIncomplete));
  EXPECT_EQ(window.lines.back(), "798 Kein Empfang an COM1 = /dev/ttyUSB0");
  ASSERT_EQ(window.messages.size(), 1u);
  const std::string note = NoAnswerDeviceNote(1, "/dev/ttyUSB0");
  EXPECT_EQ(window.messages[0].rfind("798 Kein Empfang an COM1 = /dev/ttyUSB0\n" +
                                         (note.empty() ? "" : note + "\n") + "In KANALKIT.CSV",
                                     0),
            0u)
      << window.messages[0];

  // An answer that stays short is no answer either.
  Fresh();
  ReadyProgram();
  radio.fault = RadioFault::OneByte;
  EXPECT_TRUE(Choose(MenuAction::Read, ExitIncomplete));
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].rfind(
                "798 Kein Empfang an COM1\nIn KANALKIT.CSV steht noch kein Kanal.", 0),
            0u);
}

TEST_F(ProgramTest, EscapeShowsWhereTheTransferStoppedAndEndsWithZero) {
  fakes::WriteFile("KANALKIT.CSV", "m;s;MNr\r\nmy table\r\n");
  ReadyProgram();
  window.onTakeKey = [this](int call) {
    if (call == 1) window.PressKey(KeyEscape);
  };
  EXPECT_TRUE(Choose(MenuAction::Read, ExitDone));
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0],
            "Das Lesen wurde nach Kanal 8 abgebrochen.\nDie vorige Tabelle ist in KANALKIT.BAK.");
  EXPECT_EQ(window.messageIcons[0], MessageIcon::Warning);
  ExpectStatusEmptiedBeforeTheEnd();

  Fresh();
  ReadyProgram();
  window.PressKey(KeyEscape);
  Select(std::string(Header) + "M; ;002;;;;;;\r\nM; ;003;;;;;;\r\n");
  EXPECT_TRUE(Choose(MenuAction::Send, ExitDone));
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0], "Das Senden wurde nach Kanal 2 abgebrochen.");
  EXPECT_EQ(radio.frames.size(), 28u);  // the map; channel 2 is empty already
}

TEST_F(ProgramTest, RefusedRowsAreListedWithTheirReasonsAndEndWithOne) {
  ReadyProgram();
  Select(std::string(Header) + "M; ;002;FM ;14550000;;;;\r\nM; ;003;usbx;1420000;;;;\r\n" +
         "M; ;001;;;;;;\r\n");
  EXPECT_TRUE(Choose(MenuAction::Send, ExitIncomplete));
  ASSERT_EQ(window.messages.size(), 2u);
  EXPECT_EQ(window.messages[0],
            "2 Zeilen der Tabelle nicht gesendet:\nZeile 3: Mod unbekannt: usbx\n"
            "Zeile 4: Kanal 1 kann nicht gelöscht werden");
  // What was done comes last, as after every upload that ran to its end.
  EXPECT_EQ(window.messages[1], "Fertig: 1 Kanal geschrieben, 2 Zeilen abgewiesen");
  EXPECT_EQ(radio.frames.size(), 28u + 28u + 21u);  // the maps, the row of channel 2
  ExpectStatusEmptiedBeforeTheEnd();

  // A table saved with commas: one box that says so, not one line per row.
  Fresh();
  ReadyProgram();
  Select(std::string(Header) + "M, ,002,FM ,14550000,,,,\r\nM, ,003,USB,1420000,,,,\r\n");
  const auto before = radio.memory;
  EXPECT_TRUE(Choose(MenuAction::Send, ExitIncomplete));
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0],
            "Nichts gesendet: die Tabelle trennt ihre Felder mit Kommas, KANALKIT braucht "
            "Semikolons (;).\nSo hat keine ihrer Zeilen neun Felder. Die Tabelle in LibreOffice "
            "Calc oder Excel mit Semikolon als Trennzeichen speichern und noch einmal senden.");
  EXPECT_EQ(radio.memory, before) << "nothing written";

  // The first 20, then how many more.
  Fresh();
  ReadyProgram();
  std::string table = Header;
  for (int i = 0; i < 23; ++i) table += "M; ;000;FM ;14550000;;;;\r\n";
  Select(table);
  EXPECT_TRUE(Choose(MenuAction::Send, ExitIncomplete));
  ASSERT_EQ(window.messages.size(), 2u);
  EXPECT_EQ(window.messages[1], "Fertig: kein Kanal geschrieben, 23 Zeilen abgewiesen");
  const std::string& box = window.messages[0];
  EXPECT_EQ(box.rfind("23 Zeilen der Tabelle nicht gesendet:\nZeile 2: Kanalnummer", 0), 0u) << box;
  EXPECT_NE(box.find("\nZeile 21: "), std::string::npos);
  EXPECT_EQ(box.find("\nZeile 22: "), std::string::npos);
  const std::string more = "\n... und 3 weitere.";
  EXPECT_EQ(box.substr(box.size() - more.size()), more);
}

TEST_F(ProgramTest, PortProblemsShowTheirBoxAndEndWithOne) {
  ReadyProgram();
  radio.openFails = true;
  radio.openFailure = {"/dev/ttyS0", OpenProblem::PermissionDenied};
  EXPECT_TRUE(Choose(MenuAction::Read, ExitIncomplete));
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0],
            "178 Kann COM-Port nicht öffnen !\nGerät: /dev/ttyS0\nKeine Berechtigung: Ihr Benutzer "
            "muss zur Gruppe dialout "
            "gehören\n(sudo usermod -aG dialout $USER, danach neu anmelden).");
  EXPECT_EQ(radio.closes, 0);
  EXPECT_FALSE(FileExists("KANALKIT.CSV"));

  Fresh();
  ReadyProgram();
  radio.openFails = true;
  radio.openFailure = {"/dev/ttyUSB7", OpenProblem::Missing};
  Select(std::string(Header));
  EXPECT_TRUE(Choose(MenuAction::Send, ExitIncomplete));
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(
      window.messages[0].rfind(
          "178 Kann COM-Port nicht öffnen !\nGerät: /dev/ttyUSB7\nDas Gerät gibt es nicht", 0),
      0u)
      << window.messages[0];

  // The usual case on Windows: another program has the port.
  Fresh();
  ReadyProgram();
  radio.openFails = true;
  radio.openFailure = {"COM3", OpenProblem::Busy};
  EXPECT_TRUE(Choose(MenuAction::Read, ExitIncomplete));
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0],
            "178 Kann COM-Port nicht öffnen !\nGerät: COM3\nDas Gerät wird schon von einem anderen "
            "Programm benutzt.");

  Fresh();
  ReadyProgram();
  radio.applyFails = true;
  EXPECT_TRUE(Choose(MenuAction::Read, ExitIncomplete));
  EXPECT_EQ(window.messages, std::vector<std::string>{"183 Error setting parameters !"});
  EXPECT_EQ(radio.closes, 1);  // the port that opened is closed once
}

TEST_F(ProgramTest, TableThatCannotBeCreatedIsReportedBeforeAnyExchange) {
  ReadyProgram();
  std::filesystem::create_directory("KANALKIT.CSV");
  EXPECT_TRUE(Choose(MenuAction::Read, ExitIncomplete));
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_NE(window.messages[0].find("KANALKIT.CSV"), std::string::npos);
  EXPECT_EQ(window.messageIcons[0], MessageIcon::Stop);
  EXPECT_TRUE(radio.frames.empty());
}

// The readout's record comes before anything else: without it nothing is read or moved. With
// it, the closing box names where the older table went.
TEST_F(ProgramTest, AReadoutStartsOnlyWithItsRecordAndNamesWhereTheOlderTableWent) {
  ReadyProgram();
  fakes::WriteFile("KANALKIT.CSV", "m;s;MNr\r\nmy table\r\n");
  fakes::WriteFile("KANALKIT.BAK", "m;s;MNr\r\nmy older table\r\n");
  std::filesystem::create_directory("KANALKIT.UNF");
  EXPECT_TRUE(Choose(MenuAction::Read, ExitIncomplete));
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].rfind("Das Lesen beginnt nicht: KANALKIT.UNF kann nicht "
                                     "geschrieben werden: ein Ordner trägt diesen Namen.",
                                     0),
            0u)
      << window.messages[0];
  EXPECT_EQ(window.messageIcons[0], MessageIcon::Stop);
  EXPECT_TRUE(radio.frames.empty());
  EXPECT_EQ(fakes::ReadFile("KANALKIT.CSV"), "m;s;MNr\r\nmy table\r\n");
  EXPECT_EQ(fakes::ReadFile("KANALKIT.BAK"), "m;s;MNr\r\nmy older table\r\n");

  Fresh();
  ReadyProgram();
  fakes::WriteFile("KANALKIT.CSV", "m;s;MNr\r\nmy table\r\n");
  fakes::WriteFile("KANALKIT.BAK", "m;s;MNr\r\nmy older table\r\n");
  EXPECT_TRUE(Choose(MenuAction::Read, ExitDone));
  std::string older;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("KANALKIT-", 0) == 0) older = name;
  }
  EXPECT_EQ(fakes::ReadFile(older), "m;s;MNr\r\nmy older table\r\n");
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0],
            "Fertig: kein belegter Kanal, 210 leere Zeilen gespeichert in KANALKIT.CSV\n"
            "Die vorige Tabelle ist in KANALKIT.BAK.\nDie Tabelle davor ist jetzt in " +
                older + ".");
}

TEST_F(ProgramTest, DialogCancelOrEmptyTablesSendNothing) {
  ReadyProgram();
  window.fileToSelect = "";
  EXPECT_TRUE(Choose(MenuAction::Send, ExitDone));
  EXPECT_EQ(window.dialogTitle, "Fileselect");
  ASSERT_EQ(window.dialogFilters.size(), 3u);
  EXPECT_EQ(window.dialogFilters[0].description, "FT_*.CSV") << "the readout's names first";
  EXPECT_EQ(window.dialogFilters[0].patterns, "FT_*.CSV");
  EXPECT_EQ(window.dialogFilters[1].patterns, "*.CSV");
  EXPECT_EQ(window.dialogFilters[2].patterns, "*");
  EXPECT_EQ(window.dialogDir, workDir.string());
  EXPECT_TRUE(window.lines.empty());  // not even the port line

  struct Case {
    const char* what;
    std::string table;
    std::size_t messages;  // a file with no line at all says so
  } const cases[] = {      // the header alone ends as a finished upload that wrote nothing
                     {"the header alone", Header, 1},
                     {"nothing", "", 1},
                     {"Ctrl+Z alone", "\x1A", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    ReadyProgram();
    Select(c.table);
    EXPECT_TRUE(Choose(MenuAction::Send, ExitDone));
    EXPECT_TRUE(radio.frames.empty());
    EXPECT_EQ(window.messages.size(), c.messages);
  }

  // Speed and port chosen in the menu, then the dialog cancelled or a table that will not open:
  // nothing is sent, and the choices are kept for the next start all the same.
  for (const char* path : {"", "/nonexistent/FT_X.CSV"}) {
    SCOPED_TRACE(path);
    Fresh();
    Program& p = NewProgram();
    p.OnMenuChoice(MenuSlotOf(MenuAction::Speed, 38400));
    p.OnMenuChoice(MenuSlotOf(MenuAction::Port, 3));
    window.fileToSelect = path;
    EXPECT_TRUE(Choose(MenuAction::Send, *path == '\0' ? ExitDone : ExitIncomplete));
    EXPECT_EQ(fakes::ReadFile(SettingsFileName), "KANALKIT.INI\r\nCOM:3\r\nCAT:38400\r\n");
    EXPECT_TRUE(radio.frames.empty());
  }

  // Not a table at all: a missing name, a folder, a device that never ends.
  for (const char* path : {"/nonexistent/FT_X.CSV", "/tmp", "/dev/zero"}) {
    SCOPED_TRACE(path);
    Fresh();
    ReadyProgram();
    window.fileToSelect = path;
    EXPECT_TRUE(Choose(MenuAction::Send, ExitIncomplete));
    EXPECT_EQ(window.messages.size(), 1u);
    EXPECT_TRUE(window.lines.empty());  // the link was not even prepared
    EXPECT_TRUE(radio.frames.empty());
  }
}

TEST_F(ProgramTest, ASignalEndsTheProgramWithItsNumber) {
  ReadyProgram({}, true);
  radio.memory[UsedMapBase + 1] = 0x02;
  window.onTakeKey = [this](int call) {
    if (call == 3) fakes.termination.pending = 15;
  };
  EXPECT_TRUE(Choose(MenuAction::Read, ExitSignalBase + 15));
  EXPECT_TRUE(window.messages.empty());
  EXPECT_FALSE(radio.isOpen);
}

}  // namespace
}  // namespace kanalkit

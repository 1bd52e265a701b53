#include "shell/program_end.h"

#include <gtest/gtest.h>

namespace kanalkit {
namespace {

TransferOutcome Outcome(TransferEnd end, int channel = 0) {
  TransferOutcome outcome;
  outcome.end = end;
  outcome.channel = channel;
  outcome.portLabel = "COM2";
  return outcome;
}

// The ends the program tests reach only with effort: each outcome's boxes, in order, and its
// exit status.
TEST(ProgramEndTest, EachOutcomeGivesItsBoxesAndStatus) {
  using enum TransferEnd;
  using enum TransferKind;
  TransferOutcome stoppedWithRefused = Outcome(StoppedByUser, 4);
  stoppedWithRefused.refused = {{3, "Mod unbekannt: usbx"}};
  TransferOutcome fileError = Outcome(FileError);
  fileError.problem = "KANALKIT.CSV kann nicht geschrieben werden";
  TransferOutcome restored = Outcome(Done);
  restored.channelsWritten = 3;
  restored.channelsCleared = 2;
  TransferOutcome readUntouched = Outcome(NoAnswer, 7);
  readUntouched.channelUntouched = true;
  struct Case {
    const char* what;
    TransferOutcome outcome;
    TransferFacts facts;
    ProgramEnd end;
  } const cases[] = {
      {"a key before the first record",
       Outcome(KeyDuringRecord),
       {.kind = Readout, .backupKept = true},
       {{{"",
          "Das Lesen wurde abgebrochen, bevor ein Kanal fertig war.\n"
          "Die vorige Tabelle ist in KANALKIT.BAK.",
          MessageIcon::Warning}},
        ExitDone}},
      {"stopped after refused rows: both boxes, and not all was done",
       stoppedWithRefused,
       {.kind = Send},
       {{{"", "Das Senden wurde abgebrochen nach Kanal 4.", MessageIcon::Warning},
         {"", "1 Zeile der Tabelle nicht gesendet:\nZeile 3: Mod unbekannt: usbx",
          MessageIcon::Warning}},
        ExitIncomplete}},
      {"no answer during a restore's read, the device named",
       readUntouched,
       {.kind = Restore, .restorePath = "KANALKIT.MEM", .device = "/dev/ttyUSB0"},
       {{{"798 Kein Empfang an COM2 = /dev/ttyUSB0",
          "798 Kein Empfang an COM2 = /dev/ttyUSB0\nDas Funkgerät antwortete nicht mehr, als "
          "Kanal 7 gelesen wurde; er ist unverändert. Stellen Sie die Speicherdatei noch einmal "
          "wieder her.",
          MessageIcon::Stop}},
        ExitIncomplete}},
      {"the device under the port's own name is not named twice",
       Outcome(NoAnswer),
       {.kind = Readout, .device = "COM2"},
       {{{"798 Kein Empfang an COM2", "798 Kein Empfang an COM2\nKANALKIT.CSV enthält 0 Kanäle.",
          MessageIcon::Stop}},
        ExitIncomplete}},
      {"a file error",
       fileError,
       {.kind = Readout},
       {{{"", fileError.problem, MessageIcon::Stop}}, 1}},
      {"a signal",
       Outcome(Interrupted, 9),
       {.kind = Send, .signal = 15},
       {{}, ExitSignalBase + 15}},
      {"interrupted, the signal no longer known", Outcome(Interrupted), {.kind = Send}, {{}, 0}},
      {"a guard of the program fired",
       Outcome(ProgramError, 12),
       {.kind = Restore, .restorePath = "KANALKIT.MEM"},
       {{{"", "Das Wiederherstellen wurde wegen eines Programmfehlers abgebrochen bei Kanal 12.",
          MessageIcon::Stop}},
        ExitIncomplete}},
      {"a restore that ran to its end",
       restored,
       {.kind = Restore, .restorePath = "alt/KANALKIT.MEM"},
       {{{"", "Fertig: 3 Kanäle aus alt/KANALKIT.MEM wiederhergestellt, 2 geleert",
          MessageIcon::Information}},
        ExitDone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramEnd end = EndOfTransfer(c.outcome, c.facts);
    ASSERT_EQ(end.notices.size(), c.end.notices.size());
    for (std::size_t i = 0; i < end.notices.size(); ++i) {
      EXPECT_EQ(end.notices[i].line, c.end.notices[i].line);
      EXPECT_EQ(end.notices[i].box, c.end.notices[i].box);
      EXPECT_EQ(end.notices[i].icon, c.end.notices[i].icon);
    }
    EXPECT_EQ(end.exitCode, c.end.exitCode);
    EXPECT_FALSE(end.saveSettings);  // the transfer's preparation saved them
  }
}

TEST(ProgramEndTest, APortThatDidNotOpen) {
  EXPECT_EQ(EndOfOpenFailure({OpenStatus::SettingsRefused, {}}, 0),
            (ProgramEnd{{{"", "183 Error setting parameters !", MessageIcon::Warning}}, 1}));
  EXPECT_EQ(EndOfOpenFailure({OpenStatus::Interrupted, {}}, 2), (ProgramEnd{{}, 130}));
  const ProgramEnd other = EndOfOpenFailure({OpenStatus::OpenFailed, {"", OpenProblem::Other}}, 0);
  ASSERT_EQ(other.notices.size(), 1u);
  EXPECT_EQ(other.notices[0].box,
            "178 Kann COM-Port nicht öffnen !\nGerät: ?\nDas Gerät lässt sich nicht öffnen.");
  EXPECT_EQ(other.exitCode, ExitIncomplete);
}

}  // namespace
}  // namespace kanalkit

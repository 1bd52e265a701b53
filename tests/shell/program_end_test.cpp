/*
 * Checks how the result of a transfer, or of a port that did not open, becomes the program's end:
 * the boxes in order, the line for the window, the icons and the exit status. The functions are
 * called directly with plain values, so no radio, window or file is involved. A TransferOutcome
 * says how far the transfer came, and TransferFacts adds what surrounds it, such as its kind, the
 * device, the restored file or the signal. The German texts are compared in full, so a changed
 * wording has to be changed here too.
 */
#include "shell/program_end.h"

#include <gtest/gtest.h>

#include "table/row_plan.h"

namespace kanalkit {
namespace {

// Builds the part that the cases share; they all run on COM2. Channel 0 stands for no channel: a
// readout ended by a key then says that no channel was finished, whereas a send stopped with
// channel 4 says "nach Kanal 4".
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
  // Stopping alone would end with ExitDone, as the stopped backup below does. The refused row is
  // what turns the status into ExitIncomplete.
  TransferOutcome stoppedWithRefused = Outcome(StoppedByUser, 4);
  // Each entry is a line number of the table and the reason, shown as "Zeile 3: Mod unbekannt:
  // usbx".
  stoppedWithRefused.refused = {{3, "Mod unbekannt: usbx"}};
  TransferOutcome fileError = Outcome(FileError);
  // This text becomes the box unchanged.
  fileError.problem = "KANALKIT.CSV kann nicht geschrieben werden";
  TransferOutcome restored = Outcome(Done);
  restored.channelsWritten = 3;
  restored.channelsCleared = 2;
  // The backup went through 210 channels, of which 189 were in use. The box must name the 189.
  TransferOutcome backedUp = Outcome(Done, 210);
  backedUp.channelsRead = 189;
  backedUp.channelsDone = 210;
  // All 190 channels are accounted for: 3 written + 186 unchanged + 1 cleared. The box lists the
  // three counts separately.
  TransferOutcome imageSent = Outcome(Done, 190);
  imageSent.channelsWritten = 3;
  imageSent.channelsUnchanged = 186;
  imageSent.channelsCleared = 1;
  TransferOutcome readUntouched = Outcome(NoAnswer, 7);
  // Set when the radio fell silent while the channel was still being read. The box then calls the
  // channel unchanged; the image restore that fails at channel 12 leaves this unset and warns that
  // the channel may now be empty.
  readUntouched.channelUntouched = true;
  TransferOutcome readEight = Outcome(NoAnswer, 8);
  // Makes the box speak of the first 8 channels in the table. The readout that leaves this count
  // unset says that the table holds no channel yet.
  readEight.channelsDone = 8;
  TransferOutcome commas = Outcome(Done, 0);
  // Both rows carry the same comma reason, so one box explains the separator and replaces the list
  // and the closing "Fertig" box.
  commas.refused = {{2, std::string(CommaSeparatedRow)}, {3, std::string(CommaSeparatedRow)}};
  TransferOutcome commasAndMore = commas;
  // A single row with another reason brings back the full list of all three rows, followed by the
  // "Fertig" box.
  commasAndMore.refused.push_back({4, "Mod unbekannt: usbx"});
  struct Case {
    const char* what;
    TransferOutcome outcome;
    // Members not named in a case keep their defaults, such as no device and no signal. A device
    // is added to the 798 line only if its name differs from the port label: "COM2 =
    // /dev/ttyUSB0", but plain "COM2" for the device COM2.
    TransferFacts facts;
    // The expected notices and exit status. For an interruption the list is empty and the status
    // is ExitSignalBase plus the signal, or 0 when no signal is known.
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
       {{{"", "Das Senden wurde nach Kanal 4 abgebrochen.", MessageIcon::Warning},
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
       {{{"798 Kein Empfang an COM2",
          "798 Kein Empfang an COM2\nIn KANALKIT.CSV steht noch kein Kanal.", MessageIcon::Stop}},
        ExitIncomplete}},
      {"no answer: the rows kept, how COM2 led to its device",
       readEight,
       {.kind = Readout, .device = "/dev/ttyS1", .deviceNote = "Kein Link com2."},
       {{{"798 Kein Empfang an COM2 = /dev/ttyS1",
          "798 Kein Empfang an COM2 = /dev/ttyS1\nKein Link com2.\n"
          "In KANALKIT.CSV stehen die ersten 8 Kanäle.",
          MessageIcon::Stop}},
        ExitIncomplete}},
      {"a table saved with commas: one box for all its rows",
       commas,
       {.kind = Send},
       {{{"",
          "Nichts gesendet: die Tabelle trennt ihre Felder mit Kommas, KANALKIT braucht "
          "Semikolons (;).\nSo hat keine ihrer Zeilen neun Felder. Die Tabelle in LibreOffice "
          "Calc oder Excel mit Semikolon als Trennzeichen speichern und noch einmal senden.",
          MessageIcon::Warning}},
        ExitIncomplete}},
      {"rows refused for other reasons as well: the list",
       commasAndMore,
       {.kind = Send},
       {{{"",
          "3 Zeilen der Tabelle nicht gesendet:\nZeile 2: weniger als neun Felder (Kommas statt "
          ";?)\nZeile 3: weniger als neun Felder (Kommas statt ;?)\nZeile 4: Mod unbekannt: usbx",
          MessageIcon::Warning},
         {"", "Fertig: kein Kanal geschrieben, 3 Zeilen abgewiesen", MessageIcon::Information}},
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
      {"a backup that ran to its end: its image named after the table",
       backedUp,
       {.kind = Backup,
        .backupKept = true,
        .imageNote = "\nDas ganze Abbild für CHIRP ist in KANALKIT.img (FT-857/897 (US))."},
       {{{"",
          "Fertig: 189 Kanäle gelesen, gespeichert in KANALKIT.CSV\n"
          "Das ganze Abbild für CHIRP ist in KANALKIT.img (FT-857/897 (US)).\n"
          "Die vorige Tabelle ist in KANALKIT.BAK.",
          MessageIcon::Information}},
        ExitDone}},
      {"a backup stopped, or one whose answers did not agree, wrote nothing",
       Outcome(StoppedByUser),
       {.kind = Backup, .backupKept = true},
       {{{"",
          "Das Lesen des Abbilds wurde abgebrochen.\n"
          "Keine Datei wurde geschrieben; die vorigen sind unverändert.",
          MessageIcon::Warning}},
        ExitDone}},
      {"a backup whose answers did not agree",
       Outcome(Garbled),
       {.kind = Backup},
       {{{"798 Kein Empfang an COM2",
          "798 Kein Empfang an COM2\nDie Antworten des Funkgeräts stimmten auch beim zweiten "
          "Lesen nicht überein (Störungen auf der Leitung?). Keine Datei wurde geschrieben; die "
          "vorigen sind unverändert.",
          MessageIcon::Stop}},
        ExitIncomplete}},
      {"an image restore that fell silent while it read, before any write",
       Outcome(NoAnswer),
       {.kind = ImageRestore, .restorePath = "EDITED.img"},
       {{{"798 Kein Empfang an COM2",
          "798 Kein Empfang an COM2\nDas Funkgerät antwortete nicht mehr beim Lesen vor dem "
          "ersten Schreiben; es ist unverändert. Senden Sie das Abbild noch einmal.",
          MessageIcon::Stop}},
        ExitIncomplete}},
      {"an image restore that fell silent while it wrote",
       Outcome(NoAnswer, 12),
       {.kind = ImageRestore, .restorePath = "EDITED.img"},
       {{{"798 Kein Empfang an COM2",
          "798 Kein Empfang an COM2\nDas Funkgerät antwortete nicht mehr, als Kanal 12 "
          "geschrieben wurde; er ist jetzt vielleicht leer. Senden Sie das Abbild noch einmal.",
          MessageIcon::Stop}},
        ExitIncomplete}},
      {"an image restore counts as a send",
       imageSent,
       {.kind = ImageRestore, .restorePath = "EDITED.img"},
       {{{"", "Fertig: 3 Kanäle geschrieben, 186 unverändert, 1 gelöscht (aus EDITED.img)",
          MessageIcon::Information}},
        ExitDone}},
      {"a restore that ran to its end",
       restored,
       {.kind = Restore, .restorePath = "alt/KANALKIT.MEM"},
       {{{"", "Fertig: 3 Kanäle aus alt/KANALKIT.MEM wiederhergestellt, 2 gelöscht",
          MessageIcon::Information}},
        ExitDone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramEnd end = EndOfTransfer(c.outcome, c.facts);
    // ASSERT, because the loop below uses the same index for both lists and would read past the
    // shorter one.
    ASSERT_EQ(end.notices.size(), c.end.notices.size());
    for (std::size_t i = 0; i < end.notices.size(); ++i) {
      // The line goes to the window and is empty where only a box is shown. In the 798 cases it
      // equals the first line of the box.
      EXPECT_EQ(end.notices[i].line, c.end.notices[i].line);
      EXPECT_EQ(end.notices[i].box, c.end.notices[i].box);
      EXPECT_EQ(end.notices[i].icon, c.end.notices[i].icon);
    }
    EXPECT_EQ(end.exitCode, c.end.exitCode);
    EXPECT_FALSE(end.saveSettings);  // the transfer's preparation saved them
  }
}

// Three ways an opening can fail; the second argument is the number of the signal, 0 for none.
TEST(ProgramEndTest, APortThatDidNotOpen) {
  EXPECT_EQ(EndOfOpenFailure({OpenStatus::SettingsRefused, {}}, 0),
            (ProgramEnd{{{"", "183 Error setting parameters !", MessageIcon::Warning}}, 1}));
  // No box after a signal, only the status: 128 + 2 = 130.
  EXPECT_EQ(EndOfOpenFailure({OpenStatus::Interrupted, {}}, 2), (ProgramEnd{{}, 130}));
  // The device name is empty here, so the box must show "?" in its place, and OpenProblem::Other
  // gives the general sentence without advice.
  const ProgramEnd other = EndOfOpenFailure({OpenStatus::OpenFailed, {"", OpenProblem::Other}}, 0);
  // ASSERT, since the next check reads the first notice.
  ASSERT_EQ(other.notices.size(), 1u);
  EXPECT_EQ(other.notices[0].box,
            "178 Kann COM-Port nicht öffnen !\nGerät: ?\nDas Gerät lässt sich nicht öffnen.");
  EXPECT_EQ(other.exitCode, ExitIncomplete);
}

}  // namespace
}  // namespace kanalkit

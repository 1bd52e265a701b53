/*
 * Turns the result of a transfer, or of a port that did not open, into the German notices and the
 * exit status of a ProgramEnd. EndOfTransfer chooses by the kind of transfer and the way it ended,
 * and joins its texts from the small helpers above it; EndOfOpenFailure does the same for the
 * port. The helpers return plain strings, many of them fragments that bring their own leading line
 * break so they can be appended. Nothing is shown or saved here and no state is kept between
 * calls. The order in which notices are pushed is their order in the result.
 */
#include "shell/program_end.h"

#include <algorithm>

#include "platform/port_texts.h"
#include "table/row_plan.h"
#include "table/table_format.h"

namespace kanalkit {

namespace {

// Zero takes the plural, as German wants it: 0 gives "0 Kanäle", 1 gives "1 Kanal".
std::string Counted(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Channels(int count) { return Counted(count, "Kanal", "Kanäle"); }

// What a transfer that ran to its end did, for the box before the program ends.
std::string FinishedText(bool readout, const TransferOutcome& outcome) {
  std::string text = "Fertig: ";
  if (readout) {
    // With no channel read the count of rows done is told instead: 0 read and 210 done gives
    // "Fertig: kein belegter Kanal, 210 leere Zeilen gespeichert in ...". The comma after
    // "gelesen" belongs to the other form, "3 Kanäle gelesen, gespeichert in ...".
    text += outcome.channelsRead == 0
                ? "kein belegter Kanal, " + std::to_string(outcome.channelsDone) + " leere Zeilen"
                : Channels(outcome.channelsRead) + " gelesen,";
    return text + " gespeichert in " + TableFileName;
  }
  text += outcome.channelsWritten == 0 ? std::string("kein Kanal geschrieben")
                                       : Channels(outcome.channelsWritten) + " geschrieben";
  // Counts of zero are left out from here on. With 0 written, 12 unchanged and 1 refused the text
  // is "Fertig: kein Kanal geschrieben, 12 unverändert, 1 Zeile abgewiesen".
  if (outcome.channelsUnchanged > 0)
    text += ", " + std::to_string(outcome.channelsUnchanged) + " unverändert";
  if (outcome.channelsCleared > 0)
    text += ", " + std::to_string(outcome.channelsCleared) + " gelöscht";
  const int refused = static_cast<int>(outcome.refused.size());
  if (refused > 0) text += ", " + Counted(refused, "Zeile", "Zeilen") + " abgewiesen";
  return text;
}

// Unlike FinishedText this names the file and leaves out the unchanged and refused counts.
std::string RestoredText(const std::string& path, const TransferOutcome& outcome) {
  std::string text =
      "Fertig: " + Channels(outcome.channelsWritten) + " aus " + path + " wiederhergestellt";
  if (outcome.channelsCleared > 0)
    text += ", " + std::to_string(outcome.channelsCleared) + " gelöscht";
  return text;
}

// What a readout that stopped early left in the table: the rows of the first channels.
std::string RowsKeptText(int rows) {
  // None, one and many each need a sentence of their own, as verb and article change with the
  // number.
  const std::string table = TableFileName;
  if (rows == 0) return "In " + table + " steht noch kein Kanal.";
  if (rows == 1) return "In " + table + " steht der erste Kanal.";
  return "In " + table + " stehen die ersten " + std::to_string(rows) + " Kanäle.";
}

// Where the earlier tables are, after a readout.
std::string BackupNote(const TransferFacts& facts) {
  // Each sentence starts with its own line break, so the note can follow any text and is empty
  // when there is nothing to tell.
  std::string note;
  if (facts.backupKept) note = std::string("\nDie vorige Tabelle ist in ") + TableBackupName + ".";
  if (!facts.movedNote.empty()) note += "\n" + facts.movedNote;
  return note;
}

// Starts with a line break because it follows the "178" line in the same box. An empty device name
// is shown as "?".
std::string OpenProblemText(const SerialOpenFailure& failure) {
  std::string text = "\nGerät: " + (failure.device.empty() ? "?" : failure.device) + "\n";
  switch (failure.problem) {
    case OpenProblem::Missing:
      return text + "Das Gerät gibt es nicht " + MissingPortHint() + ".";
    case OpenProblem::PermissionDenied:
      return text +
             "Keine Berechtigung: Ihr Benutzer muss zur Gruppe dialout gehören\n"
             "(sudo usermod -aG dialout $USER, danach neu anmelden).";
    case OpenProblem::Busy:
      return text + "Das Gerät wird schon von einem anderen Programm benutzt.";
    // These two have no advice of their own and share the general sentence after the switch.
    case OpenProblem::SettingsRefused:
    case OpenProblem::Other:
      break;
  }
  return text + "Das Gerät lässt sich nicht öffnen.";
}

// The box of rows that were not sent: the first ListedRowsLimit with their reasons.
std::string RefusedText(const std::vector<RefusedRow>& refused) {
  const std::size_t count = refused.size();
  std::string text = (count == 1 ? std::string("1 Zeile") : std::to_string(count) + " Zeilen") +
                     " der Tabelle nicht gesendet:";
  for (std::size_t i = 0; i < count && i < ListedRowsLimit; ++i)
    text += "\nZeile " + std::to_string(refused[i].line) + ": " + refused[i].reason;
  // The comparison also guards the subtraction, which is unsigned and would wrap with fewer rows
  // than the limit.
  if (count > ListedRowsLimit)
    text += "\n... und " + std::to_string(count - ListedRowsLimit) + " weitere.";
  return text;
}

}  // namespace

// Ends that need no more than their own box return from inside the switch. Two go on below it:
// Done, and a stop by the user that also has refused rows to show.
ProgramEnd EndOfTransfer(const TransferOutcome& outcome, const TransferFacts& facts) {
  // The kinds overlap: a backup is also a readout and an image restore is also a restore. Where
  // the wording differs, the narrower kind must therefore be tested first, as in the choice of the
  // opening words below.
  const bool backup = facts.kind == TransferKind::Backup;
  const bool imageRestore = facts.kind == TransferKind::ImageRestore;
  const bool readout = facts.kind == TransferKind::Readout || backup;
  const bool restore = facts.kind == TransferKind::Restore || imageRestore;
  const std::string what = backup    ? "Das Lesen des Abbilds"
                           : readout ? "Das Lesen"
                           : restore ? "Das Wiederherstellen"
                                     : "Das Senden";
  // A backup writes its files only once the whole image is in.
  const std::string nothingWritten = "Keine Datei wurde geschrieben; die vorigen sind unverändert.";
  ProgramEnd end;
  // Adds a notice without a line for the window; the reference capture makes it write into the end
  // that is returned.
  auto box = [&end](std::string text, MessageIcon icon) {
    end.notices.push_back({"", std::move(text), icon});
  };
  switch (outcome.end) {
    case TransferEnd::Done:
      break;
    case TransferEnd::StoppedByUser:
    case TransferEnd::KeyDuringRecord: {
      std::string text = what + " wurde ";
      if (backup) {
        text += "abgebrochen.\n" + nothingWritten;
      } else {
        text += outcome.channel > 0
                    ? "nach Kanal " + std::to_string(outcome.channel) + " abgebrochen."
                    : "abgebrochen, bevor ein Kanal fertig war.";
      }
      // A stopped backup has written no files, so there is no earlier table to point to.
      if (readout && !backup) text += BackupNote(facts);
      box(text, MessageIcon::Warning);
      // A stop by the user keeps ExitDone when no row was refused. With refused rows it goes on to
      // their box and ends with ExitIncomplete.
      if (outcome.refused.empty()) return end;
      break;
    }
    case TransferEnd::NoAnswer:
    case TransferEnd::Garbled: {
      // The device as well where it is not the port's own name: a USB cable is often not
      // where COM1 leads on Linux (/dev/ttyS0 without a com1 link).
      std::string port = outcome.portLabel;
      // Gives for example "COM1 = /dev/ttyUSB0"; an empty device or one equal to the label leaves
      // the label alone.
      if (!facts.device.empty() && facts.device != port) port += " = " + facts.device;
      const std::string line = "798 Kein Empfang an " + port;
      std::string text = line + "\n";
      // The note explains the device, so it appears only when the device was added to the port
      // above.
      if (port != outcome.portLabel && !facts.deviceNote.empty()) text += facts.deviceNote + "\n";
      // Answers that came but did not agree are told apart from a radio that fell silent: the
      // cable or the line speed is the likelier cause.
      const bool garbled = outcome.end == TransferEnd::Garbled;
      if (garbled) {
        text +=
            "Die Antworten des Funkgeräts stimmten auch beim zweiten Lesen nicht überein "
            "(Störungen auf der Leitung?). ";
      }
      if (backup) {
        text += nothingWritten;
      } else if (readout) {
        // The rows already in the table stay usable, so the user learns how many there are and
        // where the table before them went.
        text += RowsKeptText(outcome.channelsDone) + BackupNote(facts);
      } else if (imageRestore && outcome.channel == 0) {
        // The image restore reads the radio before it writes anything.
        text += std::string(garbled ? "Das geschah beim Lesen vor dem ersten Schreiben; "
                                    : "Das Funkgerät antwortete nicht mehr beim Lesen vor dem "
                                      "ersten Schreiben; ") +
                "es ist unverändert. Senden Sie das Abbild noch einmal.";
      } else {
        // Whether the channel was being read or written decides what the user must fear for it. A
        // send that falls silent while writing channel 12 says "Das Funkgerät antwortete nicht
        // mehr, als Kanal 12 geschrieben wurde; er ist jetzt vielleicht leer. Senden Sie die
        // Tabelle noch einmal."
        text += std::string(garbled ? "Das geschah, als Kanal "
                                    : "Das Funkgerät antwortete nicht mehr, als Kanal ") +
                std::to_string(outcome.channel) +
                (outcome.channelUntouched ? " gelesen wurde; er ist unverändert."
                                          : " geschrieben wurde; er ist jetzt vielleicht leer.") +
                (imageRestore ? " Senden Sie das Abbild noch einmal."
                 : restore    ? " Stellen Sie die Speicherdatei noch einmal wieder her."
                              : " Senden Sie die Tabelle noch einmal.");
      }
      // The one notice here that also has a line for the window; the same line opens the box.
      end.notices.push_back({line, text, MessageIcon::Stop});
      end.exitCode = ExitIncomplete;
      return end;
    }
    case TransferEnd::FileError:
      box(outcome.problem, MessageIcon::Stop);
      end.exitCode = ExitIncomplete;
      return end;
    case TransferEnd::Interrupted:
      // No box after a signal, just the status: signal 15 gives 128 + 15 = 143.
      end.exitCode = SignalExit(facts.signal);
      return end;
    case TransferEnd::ProgramError:
      // A guard of the program fired: nothing was sent for this channel, and the user is told.
      box(what + " wurde wegen eines Programmfehlers abgebrochen" +
              (outcome.channel > 0 ? " bei Kanal " + std::to_string(outcome.channel) + "." : "."),
          MessageIcon::Stop);
      end.exitCode = ExitIncomplete;
      return end;
  }
  // A table saved with commas: every row refused alike, said once rather than row by row.
  const auto commaRow = [](const RefusedRow& row) { return row.reason == CommaSeparatedRow; };
  // The emptiness test matters, as all_of is true for an empty list. One row done, overridden or
  // refused for another reason leads to the ordinary list instead.
  if (!outcome.refused.empty() && outcome.end == TransferEnd::Done && outcome.channelsDone == 0 &&
      outcome.overriddenRows == 0 &&
      std::all_of(outcome.refused.begin(), outcome.refused.end(), commaRow)) {
    box("Nichts gesendet: die Tabelle trennt ihre Felder mit Kommas, KANALKIT braucht "
        "Semikolons (;).\nSo hat keine ihrer Zeilen neun Felder. Die Tabelle in LibreOffice Calc "
        "oder Excel mit Semikolon als Trennzeichen speichern und noch einmal senden.",
        MessageIcon::Warning);
    end.exitCode = ExitIncomplete;
    return end;
  }
  if (!outcome.refused.empty()) box(RefusedText(outcome.refused), MessageIcon::Warning);
  end.exitCode = outcome.refused.empty() ? ExitDone : ExitIncomplete;
  // A stop by the user leaves here: its own box came first, the refused rows second, and "Fertig"
  // would be untrue.
  if (outcome.end != TransferEnd::Done) return end;
  // An image restore uses the wording of a send, which also counts unchanged channels, and adds
  // the file in brackets.
  std::string finished = imageRestore
                             ? FinishedText(false, outcome) + " (aus " + facts.restorePath + ")"
                         : restore ? RestoredText(facts.restorePath, outcome)
                                   : FinishedText(readout, outcome);
  // Appended as it stands, with no line break added here.
  if (backup) finished += facts.imageNote;
  if (readout) finished += BackupNote(facts);
  if (outcome.overriddenRows > 0) {
    finished += "\n" + Counted(static_cast<int>(outcome.overriddenRows), "Zeile", "Zeilen") +
                " nicht gesendet, eine spätere Zeile schreibt ihren Kanal:";
    for (const RefusedRow& row : outcome.overridden)
      finished += "\nZeile " + std::to_string(row.line) + ": " + row.reason;
    // The list may hold fewer rows than were counted: 25 counted with 20 listed adds "... und 5
    // weitere."
    const long more = outcome.overriddenRows - static_cast<long>(outcome.overridden.size());
    if (more > 0) finished += "\n... und " + std::to_string(more) + " weitere.";
  }
  box(finished, MessageIcon::Information);
  return end;
}

// The two failures each give one warning box and ExitIncomplete; an interruption gives no box and
// the signal's status.
ProgramEnd EndOfOpenFailure(const OpenResult& result, int signal) {
  switch (result.status) {
    case OpenStatus::OpenFailed:
      return {{{"", "178 Kann COM-Port nicht öffnen !" + OpenProblemText(result.failure),
                MessageIcon::Warning}},
              ExitIncomplete};
    case OpenStatus::SettingsRefused:
      return {{{"", "183 Error setting parameters !", MessageIcon::Warning}}, ExitIncomplete};
    case OpenStatus::Interrupted:
      return {{}, SignalExit(signal)};
    case OpenStatus::Ok:
      break;
  }
  return {{}, ExitIncomplete};
}

}  // namespace kanalkit

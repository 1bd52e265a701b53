#include "shell/program.h"

#include <algorithm>
#include <cstdlib>

#include "platform/files.h"
#include "platform/port_texts.h"
#include "shell/about.h"
#include "shell/menus.h"
#include "shell/prepare_link.h"
#include "table/row_plan.h"
#include "table/table_format.h"
#include "transfer/progress.h"
#include "transfer/readout.h"
#include "transfer/record_files.h"
#include "transfer/restore.h"
#include "transfer/upload.h"

namespace kanalkit {

namespace {

inline constexpr const char* TableDialogTitle = "Fileselect";
// The readout's own names first, as the dialog has always opened; then every table, whatever it
// was saved as (KANALKIT.CSV itself, "Mein.csv"), and every file.
const std::vector<FileFilter>& TableDialogFilters() {
  static const std::vector<FileFilter> filters = {
      {"FT_*.CSV", "FT_*.CSV"}, {"Alle Tabellen", "*.CSV"}, {"Alle Dateien", "*"}};
  return filters;
}
constexpr std::size_t MaxListedRows = 20;

std::string Counted(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Channels(int count) { return Counted(count, "Kanal", "Kanäle"); }

// What a transfer that ran to its end did, for the box before the program ends.
std::string FinishedText(bool readout, const TransferOutcome& outcome) {
  std::string text = "Fertig: ";
  if (readout) {
    text += outcome.channelsRead == 0
                ? "kein belegter Kanal, " + std::to_string(outcome.channelsDone) + " leere Zeilen"
                : Channels(outcome.channelsRead) + " gelesen,";
    return text + " gespeichert in " + TableFileName;
  }
  text += outcome.channelsWritten == 0 ? std::string("kein Kanal geschrieben")
                                       : Channels(outcome.channelsWritten) + " geschrieben";
  if (outcome.channelsUnchanged > 0)
    text += ", " + std::to_string(outcome.channelsUnchanged) + " unverändert";
  if (outcome.channelsCleared > 0)
    text += ", " + std::to_string(outcome.channelsCleared) + " gelöscht";
  const int refused = static_cast<int>(outcome.refused.size());
  if (refused > 0) text += ", " + Counted(refused, "Zeile", "Zeilen") + " abgewiesen";
  return text;
}

std::string RestoredText(const std::string& path, const TransferOutcome& outcome) {
  std::string text =
      "Fertig: " + Channels(outcome.channelsWritten) + " aus " + path + " wiederhergestellt";
  if (outcome.channelsCleared > 0)
    text += ", " + std::to_string(outcome.channelsCleared) + " gelöscht";
  return text;
}

// What a readout that stopped early left in the table: the rows of the first channels.
std::string RowsKeptText(int rows) {
  const std::string table = TableFileName;
  if (rows == 0) return "In " + table + " steht noch kein Kanal.";
  if (rows == 1) return "In " + table + " steht der erste Kanal.";
  return "In " + table + " stehen die ersten " + std::to_string(rows) + " Kanäle.";
}

// Where the earlier tables are, after a readout.
std::string BackupNote(const TableFile& table) {
  std::string note;
  if (FileExists(TableBackupName))
    note = std::string("\nDie vorige Tabelle ist in ") + TableBackupName + ".";
  if (const std::string moved = table.MovedNote(); !moved.empty()) note += "\n" + moved;
  return note;
}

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
    case OpenProblem::SettingsRefused:
    case OpenProblem::Other:
      break;
  }
  return text + "Das Gerät lässt sich nicht öffnen.";
}

}  // namespace

WindowGeometry MainWindowGeometry(ScreenSize screen) {
  int third = screen.width / 3;
  return {screen.width / 2 - third, 10, 2 * third, screen.height * 3 / 4};
}

std::string WindowTitle() {
  return std::string(ProgramName) + ".EXE = Testversion de QQ0QQ   " + ReleaseDate;
}

std::string DemoWindowTitle() {
  return WindowTitle() + "   DEMO – simuliertes Funkgerät, kein FT-857D";
}

Program::Program(const Platform& platform, ProgramOptions options)
    : platform_(platform),
      window_(*platform.window),
      clock_(*platform.clock),
      options_(options),
      link_(*platform.serial, *platform.clock, platform.termination),
      view_(*platform.window) {
  link_.SetFast(options.fast);
}

int Program::SignalExitCode() const {
  const int signal = platform_.termination != nullptr ? platform_.termination->Pending() : 0;
  return signal != 0 ? ExitSignalBase + signal : 0;
}

void Program::OnTermination(int signal) {
  if (!busy_) EndProgram(ExitSignalBase + signal);
}

namespace {

// Marks the link or a transfer as running for as long as it lives.
class Busy {
 public:
  explicit Busy(bool& flag) : flag_(flag) { flag_ = true; }
  ~Busy() { flag_ = false; }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  bool& flag_;
};

}  // namespace

void Program::StartUp() {
  const WindowGeometry geometry = MainWindowGeometry(window_.Screen());
  window_.Open(geometry.left, geometry.top, geometry.width, geometry.height);
  window_.SetTitle(options_.demo ? DemoWindowTitle() : WindowTitle());
  window_.ClearWindow();

  if (FileExists(SettingsFileName)) {
    LoadSettings(settings_, window_, clock_);
  } else if (!AskAcceptance(window_)) {
    EndProgram(ExitDone);
  }
  window_.ClearWindow();

  window_.BuildMenuBar(BuildMenus());
  if (!options_.restore.empty()) {
    window_.WriteText("Wiederherstellen: Daten > Zum FT857D senden schreibt " + options_.restore +
                      " zurück ins Funkgerät.");
    window_.EndLine();
  }
  // The preset speed is no choice, so only what the settings file gave is marked.
  if (settings_.speedChosen)
    window_.SetChecked(MenuSlotOf(MenuAction::Speed, BaudRate(settings_.speed)));
  if (settings_.portChosen)
    window_.SetChecked(MenuSlotOf(MenuAction::Port, settings_.port.Number()));
  window_.RunEventLoop([this](int slot) { OnMenuChoice(slot); });
}

bool Program::ChoicesMade() {
  if (settings_.speedChosen && settings_.portChosen) return true;
  if (!settings_.speedChosen) window_.ShowMessage("Bitte CAT einstellen !", MessageIcon::Warning);
  if (!settings_.portChosen) window_.ShowMessage("Bitte COM einstellen !", MessageIcon::Warning);
  return false;
}

void Program::OnMenuChoice(int slot) {
  if (slot < 0 || slot >= MenuSlotCount) return;
  const MenuEntry& entry = MenuTable[static_cast<std::size_t>(slot)];
  switch (entry.action) {
    case MenuAction::End:
      EndProgram(ExitDone);
    case MenuAction::Info:
      ShowAbout(window_, clock_);
      break;
    case MenuAction::Speed: {
      const CatSpeed speed = CatSpeedOf(entry.value).value_or(CatSpeed::Baud4800);
      if (speed != settings_.speed) settings_.changed = true;
      settings_.speed = speed;
      settings_.speedChosen = true;
      window_.SetChecked(slot);
      break;
    }
    case MenuAction::Port:
      if (ComPort(entry.value) != settings_.port) settings_.changed = true;
      settings_.port = ComPort(entry.value);
      settings_.portChosen = true;
      window_.SetChecked(slot);
      break;
    case MenuAction::Read:
      if (ChoicesMade()) Read();
      break;
    case MenuAction::Send:
      if (ChoicesMade()) options_.restore.empty() ? Send() : Restore();
      break;
    case MenuAction::None:
    case MenuAction::Title:
      break;
  }
}

void Program::EndAfterOpenFailure(const OpenResult& result) {
  switch (result.status) {
    case OpenStatus::OpenFailed:
      window_.ShowMessage("178 Kann COM-Port nicht öffnen !" + OpenProblemText(result.failure),
                          MessageIcon::Warning);
      break;
    case OpenStatus::SettingsRefused:
      window_.ShowMessage("183 Error setting parameters !", MessageIcon::Warning);
      break;
    case OpenStatus::Interrupted:
      EndProgram(SignalExitCode());
    case OpenStatus::Ok:
      break;
  }
  EndProgram(ExitIncomplete);
}

OpenResult Program::OpenLink() {
  Busy busy(busy_);
  return PrepareLink(link_, window_, settings_.Port(),
                     [this] { SaveSettingsIfNeeded(settings_, window_); });
}

void Program::Read() {
  const OpenResult opened = OpenLink();
  if (opened.status != OpenStatus::Ok) EndAfterOpenFailure(opened);
  // The table of the readout before, which Create makes the backup, guesses the work to come.
  const std::optional<int> earlierInUse = ChannelsInUseOf(TableFileName);
  if (const std::string problem = table_.Create(); !problem.empty()) {
    window_.ShowMessage(problem, MessageIcon::Stop);
    EndProgram(ExitIncomplete);
  }
  TransferOutcome outcome;
  {
    Busy busy(busy_);
    outcome = ReadAllChannels(link_, table_, view_, &read_, earlierInUse);
  }
  readoutComplete_ = outcome.end == TransferEnd::Done;
  EndTransfer(true, outcome);
}

void Program::Send() {
  const std::string path =
      window_.SelectFile(TableDialogTitle, TableDialogFilters(), CurrentDirectory());
  // Cancelled: nothing is sent, but the port and speed chosen are kept for the next start, as
  // after a transfer, so that it does not ask for them (or the disclaimer) again.
  if (path.empty()) {
    SaveSettingsIfNeeded(settings_, window_);
    EndProgram(ExitDone);
  }
  InputFile file;
  if (const std::string problem = OpenTableSource(path, file); !problem.empty()) {
    window_.ShowMessage(problem, MessageIcon::Warning);
    SaveSettingsIfNeeded(settings_, window_);
    EndProgram(ExitIncomplete);
  }
  const OpenResult opened = OpenLink();
  if (opened.status != OpenStatus::Ok) EndAfterOpenFailure(opened);
  const TableSurvey survey = SurveyTableFile(path);
  if (survey.lines == 0) {
    window_.ShowMessage("Die Tabelle enthält keine Zeile: nichts gesendet.", MessageIcon::Warning);
    EndProgram(ExitDone);
  }
  TransferOutcome outcome;
  {
    Busy busy(busy_);
    outcome =
        SendAllChannels(link_, file, survey, view_,
                        options_.writeEveryRow ? SendRule::WriteEveryRow : SendRule::KeepUncarried);
  }
  file.Close();
  EndTransfer(false, outcome);
}

void Program::Restore() {
  ChannelMemoryImage image;
  if (const std::string problem = ReadRecordFile(options_.restore, image); !problem.empty()) {
    window_.ShowMessage(problem, MessageIcon::Warning);
    SaveSettingsIfNeeded(settings_, window_);
    EndProgram(ExitIncomplete);
  }
  const OpenResult opened = OpenLink();
  if (opened.status != OpenStatus::Ok) EndAfterOpenFailure(opened);
  TransferOutcome outcome;
  {
    Busy busy(busy_);
    outcome = RestoreAllChannels(link_, image, view_);
  }
  EndTransfer(false, outcome);
}

void Program::EndTransfer(bool readout, const TransferOutcome& outcome) {
  // The status line has nothing more to say once the transfer is over.
  window_.SetStatus("");
  const bool restore = !readout && !options_.restore.empty();
  const std::string what = readout ? "Das Lesen" : restore ? "Das Wiederherstellen" : "Das Senden";
  switch (outcome.end) {
    case TransferEnd::Done:
      // The box says the table is saved: so it must be, closed and flushed, before it shows.
      if (readout && !table_.Close(readoutComplete_)) {
        window_.ShowMessage(table_.Problem(), MessageIcon::Stop);
        EndProgram(ExitIncomplete);
      }
      // Only a complete readout leaves its bytes: a record file is a whole backup or none.
      if (readout && readoutComplete_) {
        if (const std::string problem = WriteRecordFile(read_, table_.Written());
            !problem.empty()) {
          window_.ShowMessage(problem, MessageIcon::Stop);
          EndProgram(ExitIncomplete);
        }
      }
      break;
    case TransferEnd::StoppedByUser:
    case TransferEnd::KeyDuringRecord: {
      std::string text = what + " wurde ";
      text += outcome.channel > 0
                  ? "nach Kanal " + std::to_string(outcome.channel) + " abgebrochen."
                  : "abgebrochen, bevor ein Kanal fertig war.";
      if (readout) text += BackupNote(table_);
      window_.ShowMessage(text, MessageIcon::Warning);
      if (outcome.refused.empty()) EndProgram(ExitDone);
      break;
    }
    case TransferEnd::NoAnswer: {
      // The device as well where it is not the port's own name: a USB cable is often not
      // where COM1 leads on Linux (/dev/ttyS0 without a com1 link).
      std::string port = outcome.portLabel;
      std::string note;
      if (const std::string device = platform_.serial->OpenedDevice();
          !device.empty() && device != port) {
        port += " = " + device;
        note = NoAnswerDeviceNote(settings_.port.Number(), device);
      }
      const std::string line = "798 Kein Empfang an " + port;
      window_.WriteText(line);
      window_.EndLine();
      std::string text = line + "\n";
      if (!note.empty()) text += note + "\n";
      if (readout) {
        text += RowsKeptText(outcome.channelsDone) + BackupNote(table_);
      } else {
        text += std::string("Das Funkgerät antwortete nicht mehr, als Kanal ") +
                std::to_string(outcome.channel) +
                (outcome.channelUntouched ? " gelesen wurde; er ist unverändert."
                                          : " geschrieben wurde; er ist jetzt vielleicht leer.") +
                (restore ? " Stellen Sie die Speicherdatei noch einmal wieder her."
                         : " Senden Sie die Tabelle noch einmal.");
      }
      window_.ShowMessage(text, MessageIcon::Stop);
      EndProgram(ExitIncomplete);
    }
    case TransferEnd::FileError:
      window_.ShowMessage(outcome.problem, MessageIcon::Stop);
      EndProgram(ExitIncomplete);
    case TransferEnd::Interrupted:
      EndProgram(SignalExitCode());
    case TransferEnd::ProgramError:
      // A guard of the program fired: nothing was sent for this channel, and the user is told.
      window_.ShowMessage(
          what + " wurde wegen eines Programmfehlers abgebrochen" +
              (outcome.channel > 0 ? " bei Kanal " + std::to_string(outcome.channel) + "." : "."),
          MessageIcon::Stop);
      EndProgram(ExitIncomplete);
  }
  // A table saved with commas: every row refused alike, said once rather than row by row.
  const auto commaRow = [](const RefusedRow& row) { return row.reason == CommaSeparatedRow; };
  if (!outcome.refused.empty() && outcome.end == TransferEnd::Done && outcome.channelsDone == 0 &&
      outcome.overriddenRows == 0 &&
      std::all_of(outcome.refused.begin(), outcome.refused.end(), commaRow)) {
    window_.ShowMessage(
        "Nichts gesendet: die Tabelle trennt ihre Felder mit Kommas, KANALKIT braucht "
        "Semikolons (;).\nSo hat keine ihrer Zeilen neun Felder. Die Tabelle in LibreOffice Calc "
        "oder Excel mit Semikolon als Trennzeichen speichern und noch einmal senden.",
        MessageIcon::Warning);
    EndProgram(ExitIncomplete);
  }
  if (!outcome.refused.empty()) {
    const std::size_t count = outcome.refused.size();
    std::string text = (count == 1 ? std::string("1 Zeile") : std::to_string(count) + " Zeilen") +
                       " der Tabelle nicht gesendet:";
    for (std::size_t i = 0; i < count && i < MaxListedRows; ++i) {
      text +=
          "\nZeile " + std::to_string(outcome.refused[i].line) + ": " + outcome.refused[i].reason;
    }
    if (count > MaxListedRows)
      text += "\n... und " + std::to_string(count - MaxListedRows) + " weitere.";
    window_.ShowMessage(text, MessageIcon::Warning);
  }
  if (outcome.end != TransferEnd::Done) EndProgram(ExitIncomplete);
  std::string finished =
      restore ? RestoredText(options_.restore, outcome) : FinishedText(readout, outcome);
  if (readout) finished += BackupNote(table_);
  if (outcome.overriddenRows > 0) {
    finished += "\n" + Counted(static_cast<int>(outcome.overriddenRows), "Zeile", "Zeilen") +
                " nicht gesendet, eine spätere Zeile schreibt ihren Kanal:";
    for (const RefusedRow& row : outcome.overridden)
      finished += "\nZeile " + std::to_string(row.line) + ": " + row.reason;
    const long more = outcome.overriddenRows - static_cast<long>(outcome.overridden.size());
    if (more > 0) finished += "\n... und " + std::to_string(more) + " weitere.";
  }
  window_.ShowMessage(finished, MessageIcon::Information);
  EndProgram(outcome.refused.empty() ? ExitDone : ExitIncomplete);
}

void Program::EndAbruptly() {
  (void)link_.Close();
  (void)table_.Close(readoutComplete_);
}

void Program::EndProgram(int exitCode) {
  window_.ClearWindow();
  clock_.Wait(EndWait);
  link_.Close();
  if (!table_.Close(readoutComplete_) && exitCode == ExitDone) exitCode = ExitIncomplete;
  window_.RemoveMenuBar();
  window_.Close();
  platform_.process->Exit(exitCode);
  std::abort();  // Exit does not return; this only tells the compiler so
}

}  // namespace kanalkit

/*
 * Runs the program from its first window to the exit of the process. StartUp calls Begin and then
 * passes menu choices from the event loop to OnMenuChoice. An empty result keeps the loop running,
 * while a ProgramEnd goes through EndProgram to RunEnd, which shows its notices and closes link,
 * table and window. A transfer first opens the link, then runs with busy_ set, and EndTransfer
 * turns its outcome into such an end, so one transfer also ends the program. Speed and port
 * choices stay in settings_ until the link is prepared or the end asks for saving.
 */
#include "shell/program.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "codec/channel.h"
#include "platform/files.h"
#include "platform/port_texts.h"
#include "shell/about.h"
#include "shell/menus.h"
#include "shell/prepare_link.h"
#include "table/table_format.h"
#include "transfer/image_backup.h"
#include "transfer/image_files.h"
#include "transfer/image_restore.h"
#include "transfer/progress.h"
#include "transfer/readout.h"
#include "transfer/readout_end.h"
#include "transfer/record_files.h"
#include "transfer/restore.h"
#include "transfer/upload.h"

namespace kanalkit {

namespace {

inline constexpr const char* TableDialogTitle = "Fileselect";
// The readout's own names first, as the dialog has always opened; then every table, whatever it
// was saved as (KANALKIT.CSV itself, "Mein.csv"), and every file.
const std::vector<FileFilter>& TableDialogFilters() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::vector<FileFilter> filters = {
      {"FT_*.CSV", "FT_*.CSV"}, {"Alle Tabellen", "*.CSV"}, {"Alle Dateien", "*"}};
  return filters;
}

// What the backup wrote beside the table, and how to choose the model it could not tell.
std::string ImageNote(const ImageBackup& backup) {
  std::string note = "\nDas ganze Abbild für CHIRP ist in " + BackupImageName() + " (" +
                     std::string(ImageModelName(backup.decision.model)) + ").";
  if (!backup.decision.recognised) {
    const auto word = backup.image.JumperWord();
    char hex[16];
    std::snprintf(hex, sizeof hex, "%02X %02X", word[0], word[1]);
    note += "\nDas Modell wurde nicht erkannt (Jumper-Wort " + std::string(hex) +
            "): das Abbild ist als FT-857/897 geschrieben. Ist es ein US-Gerät (60-m-Kanäle), "
            "lesen Sie mit kanalkit --image=us noch einmal; kanalkit --image=non-us wählt das "
            "andere Modell, ohne zu fragen.";
  }
  return note;
}

}  // namespace

// Two thirds of the screen wide, centred, and three quarters high. A screen of 1920 by 1080 gives
// a third of 640, so left is 960 - 640 = 320, the width 1280 and the height 810.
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

// Window, clock and serial port are dereferenced here and must be set. The termination object is
// passed on as a pointer and may be null, which PendingSignal allows for.
Program::Program(const Platform& platform, ProgramOptions options)
    : platform_(platform),
      window_(*platform.window),
      clock_(*platform.clock),
      options_(options),
      link_(*platform.serial, *platform.clock, platform.termination),
      view_(*platform.window) {
  link_.SetFast(options.fast);
}

// 0 stands for no signal, also when the platform has no termination object.
int Program::PendingSignal() const {
  return platform_.termination != nullptr ? platform_.termination->Pending() : 0;
}

// While busy_ is set this does nothing: the link holds the termination object itself, and the end
// of the transfer takes the signal from PendingSignal. Otherwise the program ends at once, with
// the signal's number added to the base of the exit status.
void Program::OnTermination(int signal) {
  if (!busy_) EndProgram({{}, ExitSignalBase + signal});
}

namespace {

// Marks the link or a transfer as running for as long as it lives.
class Busy {
 public:
  explicit Busy(bool& flag) : flag_(flag) { flag_ = true; }
  // Sets false rather than the earlier value, so two of these must not overlap on one flag. The
  // one in OpenLink is gone before a transfer creates its own.
  ~Busy() { flag_ = false; }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  bool& flag_;
};

}  // namespace

void Program::StartUp() {
  // EndProgram does not return, so the event loop starts only when Begin gives no end.
  if (const std::optional<ProgramEnd> end = Begin()) EndProgram(*end);
  window_.RunEventLoop([this](int slot) {
    if (const std::optional<ProgramEnd> end = OnMenuChoice(slot)) EndProgram(*end);
  });
}

std::optional<ProgramEnd> Program::Begin() {
  const WindowGeometry geometry = MainWindowGeometry(window_.Screen());
  window_.Open(geometry.left, geometry.top, geometry.width, geometry.height);
  window_.SetTitle(options_.demo ? DemoWindowTitle() : WindowTitle());
  window_.ClearWindow();

  // An existing settings file also stands for an accepted disclaimer. Without one the question is
  // asked, and a refusal ends the program normally before there is a menu bar.
  if (FileExists(SettingsFileName)) {
    LoadSettings(settings_, window_, clock_);
  } else if (!AskAcceptance(window_)) {
    return ProgramEnd{{}, ExitDone};
  }
  window_.ClearWindow();

  // The bar comes before the marks set further down, which refer to its slots.
  window_.BuildMenuBar(BuildMenus());
  if (options_.image) {
    window_.WriteText("Abbild: Daten > Vom FT857D lesen liest den ganzen Speicher in " +
                      BackupImageName() + " (für CHIRP), " + TableFileName + " und " +
                      RecordFileName + ".");
    window_.EndLine();
  }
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
  return std::nullopt;
}

// Warns of each missing choice separately, so two boxes can follow one another. The caller then
// stays in the event loop, where the choice can be made.
bool Program::ChoicesMade() {
  if (settings_.speedChosen && settings_.portChosen) return true;
  if (!settings_.speedChosen) window_.ShowMessage("Bitte CAT einstellen !", MessageIcon::Warning);
  if (!settings_.portChosen) window_.ShowMessage("Bitte COM einstellen !", MessageIcon::Warning);
  return false;
}

std::optional<ProgramEnd> Program::OnMenuChoice(int slot) {
  // Valid slots run from 0 to 25; a number outside them is ignored before it can index the table.
  if (slot < 0 || slot >= MenuSlotCount) return std::nullopt;
  const MenuEntry& entry = MenuTable[static_cast<std::size_t>(slot)];
  switch (entry.action) {
    case MenuAction::End:
      return ProgramEnd{{}, ExitDone};
    case MenuAction::Info:
      ShowAbout(window_, clock_);
      break;
    case MenuAction::Speed: {
      const CatSpeed speed = CatSpeedOf(entry.value).value_or(CatSpeed::Baud4800);
      // Compared before the assignment, which would hide the difference. Choosing the value
      // already held leaves changed alone but still counts as a choice, as with the preset speed.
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
      if (ChoicesMade()) return options_.image ? ReadImage() : Read();
      break;
    case MenuAction::Send:
      if (ChoicesMade()) return options_.restore.empty() ? Send() : Restore();
      break;
    case MenuAction::None:
    case MenuAction::Title:
      break;
  }
  return std::nullopt;
}

// PrepareLink calls the callback after its wait and before it selects the port, so an interruption
// during that wait returns without saving. Busy covers the whole preparation, which keeps
// OnTermination from ending the program in the middle of it.
OpenResult Program::OpenLink() {
  Busy busy(busy_);
  return PrepareLink(link_, window_, settings_.Port(),
                     [this] { SaveSettingsIfNeeded(settings_, window_); });
}

ProgramEnd Program::Read() {
  const OpenResult opened = OpenLink();
  // A port that does not open ends the readout here, before Create is called for a new table.
  if (opened.status != OpenStatus::Ok) return EndOfOpenFailure(opened, PendingSignal());
  if (const Result<> created = table_.Create(); !created)
    return {{{"", created.error(), MessageIcon::Stop}}, ExitIncomplete};
  TransferOutcome outcome;
  {
    // The block limits busy_ to the transfer: the flag is clear again before the outcome is
    // handled.
    Busy busy(busy_);
    outcome = ReadAllChannels(link_, table_, view_, &read_);
  }
  // Kept for the end of the program, where RunEnd or EndAbruptly hands it to table_.Close.
  readoutComplete_ = outcome.end == TransferEnd::Done;
  return EndTransfer(TransferKind::Readout, outcome);
}

// The table is chosen and opened before the link, so a cancelled dialog or an unreadable file
// never touches the port.
ProgramEnd Program::Send() {
  const std::string path =
      window_.SelectFile(TableDialogTitle, TableDialogFilters(), CurrentDirectory());
  // Cancelled: nothing is sent, but the port and speed chosen are kept for the next start, as
  // after a transfer, so that it does not ask for them (or the disclaimer) again.
  if (path.empty()) return {{}, ExitDone, true};
  InputFile file;
  if (const Result<> opened = OpenTableSource(path, file); !opened)
    return {{{"", opened.error(), MessageIcon::Warning}}, ExitIncomplete, true};
  const OpenResult opened = OpenLink();
  if (opened.status != OpenStatus::Ok) return EndOfOpenFailure(opened, PendingSignal());
  // The survey takes the path and not the open file, so counting does not advance the file that
  // SendAllChannels reads next. An empty table returns with the link open; RunEnd closes it.
  const TableSurvey survey = SurveyTableFile(path);
  if (survey.lines == 0) {
    return {{{"", "Die Tabelle enthält keine Zeile: nichts gesendet.", MessageIcon::Warning}},
            ExitDone};
  }
  TransferOutcome outcome;
  {
    Busy busy(busy_);
    outcome =
        SendAllChannels(link_, file, survey, view_,
                        options_.writeEveryRow ? SendRule::WriteEveryRow : SendRule::KeepUncarried);
  }
  file.Close();
  return EndTransfer(TransferKind::Send, outcome);
}

ProgramEnd Program::ReadImage() {
  const OpenResult opened = OpenLink();
  if (opened.status != OpenStatus::Ok) return EndOfOpenFailure(opened, PendingSignal());
  ImageBackup backup;
  TransferOutcome outcome;
  {
    Busy busy(busy_);
    outcome = ReadWholeImage(link_, view_, options_.imageModel, backup);
  }
  // Nothing is written before the whole image is in: the files of the last readout stay.
  if (outcome.end == TransferEnd::Done) {
    // The table and the record file from the same bytes, as a readout writes them.
    if (const Result<> created = table_.Create(); !created)
      return {{{"", created.error(), MessageIcon::Stop}}, ExitIncomplete};
    // EndTransfer passes read_ to FinishReadout, so it must be filled here just as ReadAllChannels
    // fills it in Read.
    read_ = backup.image.RecordImage();
    const ChannelArea area = backup.image.Channels();
    Result<> written;
    // After the first failure further calls do nothing, so written keeps that first error and the
    // window shows only lines the table has taken.
    auto write = [&](const std::string& line) {
      if (!written) return;
      written = table_.WriteLine(line);
      if (written) view_.WriteLine(line);
    };
    write(std::string(TableHeader));
    for (int n = 1; n <= ChannelCount; ++n) {
      if (area.Used(n)) {
        const Channel channel = DecodeChannelRecord(area.Record(n));
        write(ComposeChannelRow(n, &channel));
      } else {
        // An unused channel gets a row as well, so a complete table has the header and one row for
        // each channel.
        write(ComposeChannelRow(n, nullptr));
      }
    }
    // The transfer itself succeeded, but a failed table must not count as done: FileError also
    // keeps EndTransfer from writing the image file.
    if (!written) {
      outcome.end = TransferEnd::FileError;
      outcome.problem = written.error();
    }
    readoutComplete_ = written.has_value();
    image_ = backup.image;
    imageNote_ = ImageNote(backup);
  }
  return EndTransfer(TransferKind::Backup, outcome);
}

ProgramEnd Program::RestoreImage() {
  // Read before the link is opened, so a file that cannot be used ends the restore without
  // touching the port.
  const Result<ChirpImage> image = ReadImageFile(options_.restore);
  if (!image) return {{{"", image.error(), MessageIcon::Warning}}, ExitIncomplete, true};
  const OpenResult opened = OpenLink();
  if (opened.status != OpenStatus::Ok) return EndOfOpenFailure(opened, PendingSignal());
  TransferOutcome outcome;
  {
    Busy busy(busy_);
    // The namespace is needed: inside the class the plain name finds the member function, which
    // hides the free one.
    outcome = kanalkit::RestoreImage(link_, *image, view_);
  }
  return EndTransfer(TransferKind::ImageRestore, outcome);
}

ProgramEnd Program::Restore() {
  // The kind of file decides the path: a record file restores the channels, and anything else is
  // read as a whole image.
  if (!IsRecordFile(options_.restore)) return RestoreImage();
  const Result<ChannelMemoryImage> image = ReadRecordFile(options_.restore);
  if (!image) return {{{"", image.error(), MessageIcon::Warning}}, ExitIncomplete, true};
  const OpenResult opened = OpenLink();
  if (opened.status != OpenStatus::Ok) return EndOfOpenFailure(opened, PendingSignal());
  TransferOutcome outcome;
  {
    Busy busy(busy_);
    outcome = RestoreAllChannels(link_, *image, view_);
  }
  return EndTransfer(TransferKind::Restore, outcome);
}

// The order matters: the table is finished first, its result may change the outcome, and only an
// outcome that is still Done lets a backup write its image. The facts for the closing texts are
// collected last, so they describe the files as they now are.
ProgramEnd Program::EndTransfer(TransferKind kind, TransferOutcome outcome) {
  // The status line has nothing more to say once the transfer is over.
  window_.SetStatus("");
  // The box says the table is saved: so it must be, closed and flushed, before it shows.
  const bool readout = kind == TransferKind::Readout || kind == TransferKind::Backup;
  if (readout) outcome = FinishReadout(table_, read_, std::move(outcome));
  // The image last: beside a table that is complete, or not at all.
  if (kind == TransferKind::Backup && outcome.end == TransferEnd::Done && image_) {
    if (const Result<> written = WriteImageFile(*image_); !written) {
      outcome.end = TransferEnd::FileError;
      outcome.problem = written.error();
    }
  }
  TransferFacts facts{.kind = kind,
                      .restorePath = options_.restore,
                      .device = platform_.serial->OpenedDevice(),
                      .signal = PendingSignal()};
  if (readout) {
    facts.backupKept = FileExists(TableBackupName);
    facts.movedNote = table_.MovedNote();
  }
  if (kind == TransferKind::Backup) facts.imageNote = imageNote_;
  // The note is added only when the device that was opened has another name than the chosen port's
  // label; an empty name means there is nothing to compare.
  if (!facts.device.empty() && facts.device != settings_.port.Label())
    facts.deviceNote = NoAnswerDeviceNote(settings_.port.Number(), facts.device);
  return EndOfTransfer(outcome, facts);
}

// Closes just the link and the table. Unlike RunEnd it shows no box, does not wait, saves no
// settings and ignores what closing reports.
void Program::EndAbruptly() {
  (void)link_.Close();
  (void)table_.Close(readoutComplete_);
}

// Notices come first, while the window is still open to show them. The link and the table are
// closed before the window, and the exit code is returned last because closing the table can still
// change it.
int Program::RunEnd(const ProgramEnd& end) {
  for (const EndNotice& notice : end.notices) {
    if (!notice.line.empty()) {
      window_.WriteText(notice.line);
      window_.EndLine();
    }
    window_.ShowMessage(notice.box, notice.icon);
  }
  // Needed for ends that never got as far as PrepareLink, such as a cancelled file dialog.
  if (end.saveSettings) SaveSettingsIfNeeded(settings_, window_);
  int exitCode = end.exitCode;
  window_.ClearWindow();
  clock_.Wait(EndWait);
  link_.Close();
  // Close stands first in the condition so that it runs whatever the exit code is. A failure turns
  // ExitDone into ExitIncomplete, while a code that already reports something else, such as a
  // signal, is kept.
  if (!table_.Close(readoutComplete_) && exitCode == ExitDone) exitCode = ExitIncomplete;
  window_.RemoveMenuBar();
  window_.Close();
  return exitCode;
}

void Program::EndProgram(const ProgramEnd& end) {
  // RunEnd is evaluated as the argument, so the closing work is complete before the process exits.
  platform_.process->Exit(RunEnd(end));
  std::abort();  // Exit does not return; this only tells the compiler so
}

}  // namespace kanalkit

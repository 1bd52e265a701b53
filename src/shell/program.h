// The program as one object: start-up, the main window, the settings or the disclaimer, the
// menu bar and its dispatch, and the end. The one place that decides how the program ends:
// the link and the transfers hand back outcomes, the shell shows what the user must see and
// runs the end sequence.
#pragma once

#include <optional>
#include <string>

#include "link/cat_link.h"
#include "platform/platform.h"
#include "shell/settings.h"
#include "table/chirp_image.h"
#include "table/record_file.h"
#include "transfer/image_backup.h"
#include "transfer/table_files.h"
#include "transfer/transfer_view.h"

namespace kanalkit {

inline constexpr const char* ProgramName = "KANALKIT";
inline constexpr const char* ReleaseDate = "20.02.2008";

// How the process ends.
inline constexpr int ExitDone = 0;
inline constexpr int ExitIncomplete = 1;  // a transfer did not do all it was asked
inline constexpr int ExitSignalBase = 128;

// The window waits this long with its text cleared before it closes.
inline constexpr Ticks EndWait{18};

struct WindowGeometry {
  int left;
  int top;
  int width;
  int height;
};

// Centred on the screen, two thirds of its width, three quarters of its height.
WindowGeometry MainWindowGeometry(ScreenSize screen);

std::string WindowTitle();
// The title with the mark that no radio is connected.
std::string DemoWindowTitle();

struct ProgramOptions {
  bool fast = false;  // commands as fast as the radio answers
  bool demo = false;  // the serial device is the simulated radio: the title says so
  // A readout's record file: the send writes it back instead of a table.
  std::string restore{};
  bool writeEveryRow = false;  // a send writes every row whole, as the first version did
  // The readout reads the whole radio into a CHIRP image, and the table from the same bytes.
  bool image = false;
  ModelChoice imageModel = ModelChoice::FromJumperWord;
};

class Program {
 public:
  Program(const Platform& platform, ProgramOptions options);

  // Runs the whole program; returns only when the event loop has no more choices to hand on.
  void StartUp();
  // The action for the item in the slot; returns to the event loop unless the program ends.
  void OnMenuChoice(int slot);
  // Clears the window, waits, closes the port and the table, removes the menus and ends.
  [[noreturn]] void EndProgram(int exitCode);

  // A termination signal seen by the event loop: ends the program unless a transfer runs, which
  // notices the signal itself and ends with its outcome.
  void OnTermination(int signal);

  // The process ends without the end sequence (the toolkit lost its display and exits): only
  // what must not stay behind is done: the port given back and closed, the table closed with
  // the record of an unfinished readout.
  void EndAbruptly();

  Settings& settings() { return settings_; }
  CatLink& link() { return link_; }

 private:
  OpenResult OpenLink();
  void Read();
  void Send();
  void Restore();
  void ReadImage();
  void RestoreImage();
  bool ChoicesMade();
  // Shows what the user must see of the outcome, then ends.
  [[noreturn]] void EndTransfer(bool readout, const TransferOutcome& outcome);
  [[noreturn]] void EndAfterOpenFailure(const OpenResult& result);
  int SignalExitCode() const;

  Platform platform_;
  Window& window_;
  Clock& clock_;
  ProgramOptions options_;
  Settings settings_;
  CatLink link_;
  WindowView view_;
  TableFile table_;
  ChannelMemoryImage read_;            // what the readout read, for the record file
  bool busy_ = false;                  // the link or a transfer runs
  bool readoutComplete_ = false;       // all 210 rows are in the table
  std::optional<ImageBackup> backup_;  // --image: what the readout read
  bool imageRestore_ = false;          // the send restores a CHIRP image
};

}  // namespace kanalkit

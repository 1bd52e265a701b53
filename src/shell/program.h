// The program as one object: start-up, the main window, the settings or the disclaimer, the
// menu bar and its dispatch, and the end. The one place that decides how the program ends:
// the link and the transfers hand back outcomes, which become a ProgramEnd; the shell shows
// what the user must see, runs the end sequence and ends the process, in one place (EndProgram).
#pragma once

#include <optional>
#include <string>

#include "link/cat_link.h"
#include "platform/platform.h"
#include "shell/program_end.h"
#include "shell/settings.h"
#include "table/chirp_image.h"
#include "table/record_file.h"
#include "transfer/table_files.h"
#include "transfer/transfer_view.h"

namespace kanalkit {

inline constexpr const char* ProgramName = "KANALKIT";
inline constexpr const char* ReleaseDate = "20.02.2008";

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

  // Runs the whole program: Begin, then the event loop; returns only when the event loop has
  // no more choices to hand on.
  void StartUp();
  // Opens the window, loads the settings or asks the disclaimer, builds the menus; the end
  // when the disclaimer was not accepted.
  std::optional<ProgramEnd> Begin();
  // The action for the item in the slot; the end when the choice ends the program (nothing
  // of it shown yet), none when it returns to the event loop.
  std::optional<ProgramEnd> OnMenuChoice(int slot);
  // Shows the end's lines and boxes, saves the settings when it says so, then the end
  // sequence: clears the window, waits, closes the port and the table, removes the menus and
  // closes the window. The exit status: the end's, or ExitIncomplete when the table could not
  // be closed after a success.
  int RunEnd(const ProgramEnd& end);
  // RunEnd, then the process ends with its status: the one place the program exits.
  [[noreturn]] void EndProgram(const ProgramEnd& end);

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
  ProgramEnd Read();
  ProgramEnd Send();
  ProgramEnd Restore();
  ProgramEnd ReadImage();
  ProgramEnd RestoreImage();
  bool ChoicesMade();
  // The end of a transfer that ran: the status line emptied, the outcome with what it says.
  ProgramEnd EndTransfer(TransferKind kind, TransferOutcome outcome);
  int PendingSignal() const;

  Platform platform_;
  Window& window_;
  Clock& clock_;
  ProgramOptions options_;
  Settings settings_;
  CatLink link_;
  WindowView view_;
  TableFile table_;
  ChannelMemoryImage read_;          // what the readout read, for the record file
  bool busy_ = false;                // the link or a transfer runs
  bool readoutComplete_ = false;     // all 210 rows are in the table
  std::optional<ChirpImage> image_;  // --image: the whole image a complete readout read
  std::string imageNote_;            // and what the end says of it
};

}  // namespace kanalkit

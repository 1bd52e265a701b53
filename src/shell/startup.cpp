/*
 * Runs the program from its first window to its exit around the one ProgramState held here.
 * StartUp resets that state before the settings file can fill it, then builds the menus and hands
 * control to the event loop with OnMenuChoice as its handler. EndProgram closes port, table file
 * and window before the process exits.
 */
#include "shell/startup.h"

#include <cstdlib>

#include "link/serial_port.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "platform/services.h"
#include "readout/channel_readout.h"
#include "shell/about.h"
#include "shell/menus.h"
#include "shell/program_state.h"
#include "shell/settings_file.h"

namespace kanalkit {

namespace {
ProgramState state;
}

ProgramState& State() { return state; }
void ResetProgramState() { state = ProgramState{}; }

WindowGeometry MainWindowGeometry(ScreenSize screen) {
  // The division comes first: a 1024 by 768 screen gives third 341, so left 171, width 682 and
  // height 576.
  int third = screen.width / 3;
  return {screen.width / 2 - third, 10, 2 * third, screen.height * 3 / 4};
}

void StartUp() {
  Window& window = *Services().window;
  MenuTexts() = MenuTextSlots{};
  state.ProgramName = "KANALKIT";
  state.ReleaseDate = "20.02.2008";
  state.WindowTitle = state.ProgramName + ".EXE = Testversion de QQ0QQ   " + state.ReleaseDate;

  WindowGeometry geometry = MainWindowGeometry(window.Screen());
  window.Open(geometry.left, geometry.top, geometry.width, geometry.height);
  window.SetTitle(state.WindowTitle);

  state.PortNumber = 1;
  state.PortChosen = state.SpeedChosen = false;
  Port().PortOpen = false;
  state.CatSpeed = "4800";
  ClearWindow();
  state.SettingsChanged = false;

  // An existing settings file skips the question; without one, a refusal ends the program before
  // the menus are built.
  if (FileExists(SettingsFileName)) {
    LoadSettings();
  } else if (!AskAcceptance()) {
    EndProgram();
  }
  ClearWindow();

  FillMenuTexts();
  window.BuildMenuBar(BuildMenus(MenuTexts()));
  window.RunEventLoop(&OnMenuChoice);
}

void EndProgram() {
  ClearWindow();
  Wait(18);
  ClosePort();
  if (state.OutputFileOpen) {
    CloseTableFile();
    state.OutputFileOpen = false;
  }
  Window& window = *Services().window;
  window.RemoveMenuBar();
  window.Close();
  Services().process->Exit(0);
  std::abort();  // Exit does not return; this only tells the compiler so
}

}  // namespace kanalkit

// The program's state: port and speed with the flags that tell whether each was chosen, whether a
// menu choice changed them, and whether the readout's table file is open. One instance.
#pragma once

#include <cstdint>
#include <string>

namespace kanalkit {

struct ProgramState {
  std::string ProgramName = "KANALKIT";
  std::string ReleaseDate = "20.02.2008";
  std::string WindowTitle;
  std::int32_t PortNumber = 1;
  std::string CatSpeed = "4800";
  bool PortChosen = false;
  bool SpeedChosen = false;
  bool SettingsChanged = false;
  bool OutputFileOpen = false;
};

ProgramState& State();

// Back to the values at program start (tests run many programs in one process).
void ResetProgramState();

inline constexpr const char* SettingsFileName = "KANALKIT.INI";

}  // namespace kanalkit

// The settings file KANALKIT.INI: the chosen port and speed from one run to the next.
#pragma once

#include <string>

#include "link/cat_link.h"
#include "platform/platform.h"

namespace kanalkit {

inline constexpr const char* SettingsFileName = "KANALKIT.INI";

// The port and speed with the flags that tell whether each was chosen and whether a menu
// choice changed them.
struct Settings {
  ComPort port;
  CatSpeed speed = CatSpeed::Baud4800;
  bool portChosen = false;
  bool speedChosen = false;
  bool changed = false;

  PortSettings Port() const { return {port, speed}; }
};

// Lines read after the first at most: the program writes two, a hand-made file may hold a few
// more; a file of a million lines starts as fast as one of a hundred.
inline constexpr int MaxSettingsLines = 100;

// How long the lines of the settings file stay on screen at the start.
inline constexpr Ticks ShowSettingsWait{18};

// Takes port and speed from the file and shows its lines for about a second. Lines after the
// first MaxSettingsLines are not read.
void LoadSettings(Settings& settings, Window& window, Clock& clock);
// Writes the file when it is missing or a menu choice changed port or speed; a file that
// cannot be written is reported, and the run goes on.
void SaveSettingsIfNeeded(const Settings& settings, Window& window);
void SaveSettings(const Settings& settings, Window& window);

}  // namespace kanalkit

// Start-up of the program: the main window, the settings or the disclaimer, the menu bar and
// the event loop. The end sequence (EndProgram) lives beside it.
#pragma once

#include "platform/platform.h"

namespace kanalkit {

struct WindowGeometry {
  int left;
  int top;
  int width;
  int height;
};

// Centred on the screen, two thirds of its width, three quarters of its height.
WindowGeometry MainWindowGeometry(ScreenSize screen);

// Runs the whole program; returns only when a test's event loop runs out of choices.
void StartUp();

}  // namespace kanalkit

// The two texts the shell writes into the window: the disclaimer asked at the first start, and
// the about text of "Info".
#pragma once

#include "platform/platform.h"

namespace kanalkit {

// Writes the disclaimer and reads the answer; true only for "Ja".
bool AskAcceptance(Window& window);
// Writes the about text and keeps it until a key is pressed; returns with the window cleared.
void ShowAbout(Window& window, Clock& clock);

// A key pressed before "Info" was chosen clears the text only after this.
inline constexpr Ticks AboutKeyDelay{18};
// How long the about text waits for a key without any event.
inline constexpr int AboutIdleMs = 100000;

}  // namespace kanalkit

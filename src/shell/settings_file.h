// The settings file KANALKIT.INI: the chosen port and speed from one run to the next, and the
// preparation of the link before a transfer.
#pragma once

namespace kanalkit {

// Takes port and speed from the file and shows its lines for about a second.
void LoadSettings();
// Writes the file from the state; a file that cannot be written is reported, and the run goes on.
void SaveSettings();
// Shows port and speed, saves the settings when needed and opens the serial port.
void PrepareLink();

}  // namespace kanalkit

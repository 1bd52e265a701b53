/*
 * Keeps port and speed between runs in a small text file and opens the link with them. Loading
 * copies accepted values into the shared State(), saving writes them out from there, and
 * PrepareLink saves before it opens the port. The first line must be the file's own name, or
 * loading takes nothing from the rest.
 */
#include "shell/settings_file.h"

#include <cstdio>
#include <string>

#include "codec/text_rules.h"
#include "link/serial_port.h"
#include "platform/files.h"
#include "platform/services.h"
#include "shell/program_state.h"
#include "upload/table_reader.h"

namespace kanalkit {

namespace {

void TakeSettingLine(std::string_view line) {
  ProgramState& state = State();
  if (line.substr(0, 3) == "COM") {
    int number = DigitValue(line.back());
    if (number < 1 || number > 5) {
      state.PortNumber = 1;
      state.PortChosen = false;
      ShowMessage("COM: 1...5 !");
    } else {
      state.PortNumber = number;
      state.PortChosen = true;
    }
  } else if (line.substr(0, 3) == "CAT") {
    auto colon = line.find(':');
    // Without a colon the whole line is compared, so CAT9600 matches no speed while CAT:9600 does.
    std::string_view speed = colon == std::string_view::npos ? line : line.substr(colon + 1);
    if (speed == "4800" || speed == "9600" || speed == "38400") {
      state.CatSpeed = std::string(speed);
      state.SpeedChosen = true;
    } else {
      // Only the flag falls; CatSpeed keeps its earlier value, whereas a bad port goes back to 1.
      state.SpeedChosen = false;
    }
  }
}

void ReportUnsaved(const std::string& reason) {
  ShowMessage(std::string(SettingsFileName) + " kann nicht gespeichert werden: " + reason);
}

}  // namespace

void LoadSettings() {
  InputFile file;
  // An unreadable, empty or endless file (a device) counts like a foreign one: nothing is taken.
  if (IsRegularFile(SettingsFileName) && file.Open(SettingsFileName)) {
    LineReader reader(file);
    std::string line;
    if (reader.ReadLine(line) && TrimBlanks(line) == SettingsFileName) {
      while (reader.ReadLine(line)) {
        std::string_view setting = TrimBlanks(line);
        WriteLine(setting);
        TakeSettingLine(setting);
      }
    }
    file.Close();
  }
  Wait(18);
  ClearWindow();
}

void SaveSettings() {
  OutputFile file;
  std::string reason;
  if (!file.Create(SettingsFileName, &reason)) {
    ReportUnsaved(reason);
    return;
  }
  bool written = file.WriteLine(SettingsFileName) &&
                 file.WriteLine("COM:" + std::to_string(State().PortNumber)) &&
                 file.WriteLine("CAT:" + State().CatSpeed);
  // Close stands first in the condition so that it runs even after a failed write, before the file
  // is removed.
  if (!file.Close() || !written) {
    // A half-written file would pass for valid settings at the next start.
    std::remove(SettingsFileName);
    ReportUnsaved(ErrorReason(file.ErrorNumber()));
  }
}

void PrepareLink() {
  WriteLine("COM" + std::to_string(State().PortNumber) + ":" + State().CatSpeed);
  Wait(18);
  // An existing file is left alone unless SettingsChanged is set.
  if (!FileExists(SettingsFileName) || State().SettingsChanged) SaveSettings();
  ClearWindow();
  SelectPort();
  ClosePort();
  OpenPort();
}

}  // namespace kanalkit

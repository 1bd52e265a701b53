#include "shell/settings.h"

#include <cstdio>
#include <string>

#include "platform/files.h"
#include "table/table_reader.h"
#include "table/text_rules.h"

namespace kanalkit {

namespace {

void TakeSettingLine(std::string_view line, Settings& state, Window& window) {
  if (line.substr(0, 3) == "COM") {
    int number = DigitValue(line.back());
    if (number < 1 || number > 5) {
      state.portNumber = 1;
      state.portChosen = false;
      window.ShowMessage("COM: 1...5 !", MessageIcon::Warning);
    } else {
      state.portNumber = number;
      state.portChosen = true;
    }
  } else if (line.substr(0, 3) == "CAT") {
    auto colon = line.find(':');
    std::string_view speed = colon == std::string_view::npos ? line : line.substr(colon + 1);
    if (speed == "4800" || speed == "9600" || speed == "38400") {
      state.catSpeed = std::string(speed);
      state.speedChosen = true;
    } else {
      state.speedChosen = false;
    }
  }
}

void ReportUnsaved(Window& window, const std::string& reason) {
  window.ShowMessage(std::string(SettingsFileName) + " kann nicht gespeichert werden: " + reason,
                     MessageIcon::Warning);
}

}  // namespace

void LoadSettings(Settings& settings, Window& window, Clock& clock) {
  InputFile file;
  // An unreadable, empty or endless file (a device) counts like a foreign one: nothing is taken.
  if (IsRegularFile(SettingsFileName) && file.Open(SettingsFileName)) {
    LineReader reader(file);
    std::string line;
    if (reader.ReadLine(line) && TrimBlanks(line) == SettingsFileName) {
      while (reader.ReadLine(line)) {
        std::string_view setting = TrimBlanks(line);
        window.WriteText(setting);
        window.EndLine();
        TakeSettingLine(setting, settings, window);
      }
    }
    file.Close();
  }
  clock.Wait(ShowSettingsWait);
  window.ClearWindow();
}

void SaveSettings(const Settings& settings, Window& window) {
  OutputFile file;
  std::string reason;
  if (!file.Create(SettingsFileName, &reason)) {
    ReportUnsaved(window, reason);
    return;
  }
  bool written = file.WriteLine(SettingsFileName) &&
                 file.WriteLine("COM:" + std::to_string(settings.portNumber)) &&
                 file.WriteLine("CAT:" + settings.catSpeed);
  if (!file.Close() || !written) {
    // A half-written file would pass for valid settings at the next start.
    std::remove(SettingsFileName);
    ReportUnsaved(window, ErrorReason(file.ErrorNumber()));
  }
}

void SaveSettingsIfNeeded(const Settings& settings, Window& window) {
  if (!FileExists(SettingsFileName) || settings.changed) SaveSettings(settings, window);
}

}  // namespace kanalkit

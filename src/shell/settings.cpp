#include "shell/settings.h"

#include <cstdio>
#include <optional>
#include <string>

#include "platform/files.h"
#include "table/text_rules.h"
#include "text/bounded_line_reader.h"
#include "text/cp1252.h"

namespace kanalkit {

namespace {

void TakeSettingLine(std::string_view line, Settings& state, Window& window) {
  if (line.substr(0, 3) == "COM") {
    // The value after "COM:" ("COM3" without the colon too) must be one digit: COM:41 is no
    // port 1, and a value that is not one counts as not set.
    const std::size_t colon = line.find(':');
    const std::string_view value = line.substr(colon == std::string_view::npos ? 3 : colon + 1);
    const int number = value.size() == 1 ? DigitValue(value[0]) : 0;
    if (!ComPort::Valid(number)) {
      state.port = ComPort();
      state.portChosen = false;
      window.ShowMessage("COM: 1...5 !", MessageIcon::Warning);
    } else {
      state.port = ComPort(number);
      state.portChosen = true;
    }
  } else if (line.substr(0, 3) == "CAT") {
    auto colon = line.find(':');
    std::string_view speed = colon == std::string_view::npos ? line : line.substr(colon + 1);
    if (const std::optional<CatSpeed> known = CatSpeedOf(speed)) {
      state.speed = *known;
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
  // An unreadable, empty or endless file (a device, a pipe) counts like a foreign one: nothing
  // is taken.
  if (file.Open(SettingsFileName)) {
    BoundedLineReader reader(file, SettingsLineLimit);
    std::string line;
    if (reader.ReadLine(line) && TrimBlanks(line) == SettingsFileName) {
      // The file holds three lines; of a file of thousands only the first are read, each shown.
      for (int taken = 0; taken < MaxSettingsLines && reader.ReadLine(line); ++taken) {
        std::string_view setting = TrimBlanks(line);
        // The file's bytes are Windows-1252, as the program writes its files.
        window.WriteText(Cp1252ToUtf8(setting));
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
  const std::string content = std::string(SettingsFileName) +
                              "\r\nCOM:" + std::to_string(settings.port.Number()) +
                              "\r\nCAT:" + std::to_string(BaudRate(settings.speed)) + "\r\n";
  // A new file renamed over the old one: never half-written, never written through a link.
  if (const SystemResult saved = WriteFileAtomically(SettingsFileName, content); !saved) {
    ReportUnsaved(window, ErrorReason(saved.error()));
  }
}

void SaveSettingsIfNeeded(const Settings& settings, Window& window) {
  if (!FileExists(SettingsFileName) || settings.changed) SaveSettings(settings, window);
}

}  // namespace kanalkit

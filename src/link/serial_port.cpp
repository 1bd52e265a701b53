#include "link/serial_port.h"

#include <charconv>

#include "platform/cp1252.h"
#include "platform/program_end.h"
#include "platform/services.h"
#include "shell/program_state.h"

namespace kanalkit {

namespace {
SerialPortState port;
}

SerialPortState& Port() { return port; }
void ResetPortState() { port = SerialPortState{}; }

void SelectPort() {
  ClearWindow();
  std::string number = std::to_string(State().PortNumber);
  port.PortName = "com" + number.substr(number.size() - 1) + ":";
  Wait(36);
  ClearWindow();
}

void ClosePort() {
  Wait(5);
  // Only a port this program opened is closed; another program's port is none of ours.
  if (port.HandleOpen) {
    Services().serial->Close();
    port.HandleOpen = false;
  }
  Wait(5);
  port.PortOpen = false;
}

void OpenPort() {
  if (!Services().serial->Open(port.PortName, ReceiveQueueSize, TransmitQueueSize)) {
    ShowMessage(Utf8ToCp1252("178 Kann COM-Port nicht öffnen !"));
    EndProgram();
  }
  port.HandleOpen = true;
  LineSettings dcb;
  // A device that refuses the settings would talk at the wrong speed: report it like a
  // definition the driver did not understand.
  if (BuildCommDcb(PortDefinition(port.PortName, State().CatSpeed), dcb) != 0 ||
      !Services().serial->Apply(dcb)) {
    ShowMessage("183 Error setting parameters !");
    EndProgram();
  }
  port.PortOpen = true;
}

std::string PortDefinition(std::string_view portName, std::string_view catSpeed) {
  return std::string(portName) + std::string(catSpeed) + ",n,8,2";
}

int BuildCommDcb(std::string_view definition, LineSettings& dcb) {
  auto colon = definition.find(':');
  if (colon != 4 || definition.substr(0, 3) != "com" || definition[3] < '1' ||
      definition[3] > '9') {
    return -1;
  }
  std::string_view rest = definition.substr(colon + 1);
  int baud = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), baud);
  if (ec != std::errc() || (baud != 4800 && baud != 9600 && baud != 38400)) return -1;
  if (std::string_view(end, rest.data() + rest.size() - end) != ",n,8,2") return -1;
  dcb = LineSettings{baud, 8, 'n', 2};
  return 0;
}

}  // namespace kanalkit

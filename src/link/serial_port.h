// The serial port to the radio: its name from the port number, open with fixed queues, the CAT
// line settings (speed, no parity, 8 data bits, 2 stop bits), and close. Every failure here ends
// the program.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace kanalkit {

struct SerialPortState {
  std::string PortName;     // "com1:" to "com5:"
  bool HandleOpen = false;  // a port this program opened itself
  bool PortOpen = false;    // open and configured
};

SerialPortState& Port();
void ResetPortState();

inline constexpr int ReceiveQueueSize = 1024;
inline constexpr int TransmitQueueSize = 1024;

// Reads the port and speed from the program state.
void SelectPort();
void ClosePort();
void OpenPort();

// "com3:9600,n,8,2" for port 3 at 9600 bit/s.
std::string PortDefinition(std::string_view portName, std::string_view catSpeed);

// Fills the line settings from a port definition; 0 when the text was understood, -1 when not.
// Only the CAT settings are understood: a COM port name, 4800, 9600 or 38400 bit/s, n, 8, 2.
int BuildCommDcb(std::string_view definition, LineSettings& dcb);

}  // namespace kanalkit

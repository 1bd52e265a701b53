// How the system names the devices behind COM1 to COM5, in the program's texts (UTF-8).
#pragma once

#include <string>

namespace kanalkit {

// The lines of the usage text that say where the ports are, each ending in a line end.
std::string PortHelpLines();
// What to check when the device of a port does not exist, in parentheses.
std::string MissingPortHint();
// For the box of a radio that does not answer: how the port number led to the device that was
// tried, as a sentence, or empty where the port's name is the device (Windows).
std::string NoAnswerDeviceNote(int portNumber, const std::string& device);

}  // namespace kanalkit

#include "platform/port_texts.h"

namespace kanalkit {

std::string PortHelpLines() {
  return "  COM1 bis COM5  die Anschlüsse dieses Namens in Windows (Geräte-Manager,\n"
         "                 \"Anschlüsse (COM & LPT)\")\n";
}

std::string NoAnswerDeviceNote(int, const std::string&) { return {}; }

std::string MissingPortHint() {
  return "(Kabel gesteckt? Im Geräte-Manager unter „Anschlüsse (COM & LPT)“ steht, welche "
         "Nummer es hat)";
}

}  // namespace kanalkit

/*
 * German help texts for POSIX that mirror ResolvePortDevice: a comN link wins, otherwise COM1
 * means /dev/ttyS0.
 */
#include "platform/port_texts.h"

namespace kanalkit {

std::string PortHelpLines() {
  return "  com1 bis com5  Links auf die seriellen Geräte hinter COM1 bis COM5\n"
         "                 (ohne Link: /dev/ttyS0 bis /dev/ttyS4)\n";
}

std::string MissingPortHint() { return "(Kabel gesteckt? Verweis comN richtig?)"; }

}  // namespace kanalkit

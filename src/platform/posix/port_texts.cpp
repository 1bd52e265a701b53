/*
 * Builds the German hint texts about serial ports for POSIX; only the no-answer note looks at the
 * file system, the others are fixed.
 */
#include "platform/port_texts.h"

#include <filesystem>
#include <system_error>

namespace kanalkit {

std::string PortHelpLines() {
  return "  com1 bis com5  Links auf die seriellen Geräte hinter COM1 bis COM5\n"
         "                 (ohne Link: /dev/ttyS0 bis /dev/ttyS4)\n";
}

std::string MissingPortHint() { return "(Kabel gesteckt? Verweis comN richtig?)"; }

std::string NoAnswerDeviceNote(int portNumber, const std::string& device) {
  const std::string n = std::to_string(portNumber);
  std::error_code ec;
  // Relative to the working directory. The link itself is tested, so a dangling one still counts;
  // an error goes to ec and reads as no link.
  if (std::filesystem::is_symlink("com" + n, ec)) {
    return "COM" + n + " ist der Link com" + n + " im Ordner; er zeigt auf " + device +
           ". Ist das das Kabel?";
  }
  // A USB cable is never the built-in port: the link is the usual thing missing.
  return "Im Ordner gibt es keinen Link com" + n + ", also ist COM" + n +
         " die eingebaute Schnittstelle " + device + ". Für ein USB-Kabel den Link anlegen:\n" +
         "ln -s /dev/ttyUSB0 com" + n + " (oder das Gerät, das beim Einstecken erscheint)";
}

}  // namespace kanalkit

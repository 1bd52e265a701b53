/*
 * Turns the program's arguments into a CommandLine and builds the texts for help, version and
 * rejected arguments. main parses twice: before Qt starts, passing over what may be Qt's own
 * options, and again once QApplication has taken those out of argv, when anything left over is an
 * error. The parser prints nothing; it leaves an action and, for a rejection, a text in unknown,
 * which main's Finish hands to UnknownArgumentText.
 */
#include "platform/command_line.h"

#include "platform/port_texts.h"
#include "platform/text_columns.h"

namespace kanalkit {

// Scans left to right and stops at the first help, version or unknown argument, so "--help
// --bogus" shows the help while "--bogus --help" is rejected. The other options only set fields
// and the scan goes on.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments, bool beforeToolkit) {
  CommandLine line;
  bool afterToolkitOption = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Only the word right behind a single-dash option can be its value, as the flag is cleared on
    // each round: in "-style fusion extra", fusion is passed over and extra is rejected.
    const bool toolkitValue = afterToolkitOption && !argument.starts_with('-');
    afterToolkitOption = false;
    if (argument == "--help") {
      line.action = CommandLine::Action::ShowHelp;
      return line;
    }
    if (argument == "--version") {
      line.action = CommandLine::Action::ShowVersion;
      return line;
    }
    if (argument == "--fast") {
      line.fast = true;
      continue;
    }
    if (argument == "--demo") {
      line.demo = true;
      continue;
    }
    if (argument == "--write-all") {
      line.writeAll = true;
      continue;
    }
    // Each form sets the model anew, so the last one given wins: "--image=us --image" ends as
    // FromRadio.
    if (argument == "--image" || argument == "--image=us" || argument == "--image=non-us") {
      line.image = true;
      line.imageModel = argument == "--image=us"       ? CommandLine::ImageModel::Us
                        : argument == "--image=non-us" ? CommandLine::ImageModel::NonUs
                                                       : CommandLine::ImageModel::FromRadio;
      continue;
    }
    if (argument == "--restore") {
      // An empty file name is refused like a missing one, because an empty restore field means
      // that no restore was asked for.
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        line.action = CommandLine::Action::Unknown;
        line.unknown = argument;
        return line;
      }
      line.restore = arguments[++i];
      continue;
    }
    if (beforeToolkit && toolkitValue) continue;
    // A lone "-" and unknown words with two dashes fail here and are rejected in the first pass
    // already. A mistyped "-fast" gets through it and is reported by the second, after Qt has left
    // it in argv.
    if (beforeToolkit && argument.size() > 1 && argument[0] == '-' && argument[1] != '-') {
      afterToolkitOption = true;
      continue;
    }
    line.action = CommandLine::Action::Unknown;
    line.unknown = argument;
    return line;
  }
  // A restore writes every byte of the file as read: there is nothing for --write-all to
  // change, and silence about it would let an owner think otherwise.
  if (line.writeAll && !line.restore.empty()) {
    // Tested after the loop, so the order of the two options does not matter.
    line.action = CommandLine::Action::Unknown;
    line.unknown = WriteAllWithRestore;
  }
  return line;
}

std::string UsageText() {
  // The lines from PortHelpLines are joined in before the call, so FitColumns gets the help as one
  // text.
  return FitColumns(
      "Aufruf: kanalkit [--fast] [--demo] [--write-all] [--image[=us|=non-us]]\n"
      "                [--restore KANALKIT.MEM | --restore DATEI.img]\n"
      "        kanalkit --help | --version\n"
      "\n"
      "KANALKIT liest die 210 Speicherkanäle eines YAESU FT-857D über das CAT-Kabel in\n"
      "die Tabelle KANALKIT.CSV und schreibt eine solche Tabelle zurück ins Funkgerät.\n"
      "Port und CAT-Geschwindigkeit wählt man im Fenster in den Menüs CAT und COM.\n"
      "\n"
      "Alle Dateien liegen im Ordner, in dem das Programm gestartet wird:\n"
      "  KANALKIT.CSV   die beim Lesen erzeugte Tabelle\n"
      "  KANALKIT.MEM   die beim Lesen gelesenen Bytes aller belegten Kanäle\n"
      "  KANALKIT.img   mit --image: der ganze Speicher als CHIRP-Abbild\n"
      "  KANALKIT.BAK   die vorige Tabelle, vor dem Lesen gesichert\n"
      "  KANALKIT.INI   gewählter Port und CAT-Geschwindigkeit\n" +
      PortHelpLines() +
      "\n"
      "Optionen:\n"
      "  --fast     Schnellmodus: jeder Befehl geht hinaus, sobald die vorige Antwort\n"
      "             vollständig ist\n"
      "  --demo     Vorführung ohne Funkgerät: das Programm spricht mit einem\n"
      "             simulierten Funkgerät in sich selbst statt mit dem COM-Port;\n"
      "             dessen Speicher liegt in radio.img im Ordner\n"
      "  --write-all\n"
      "             Senden schreibt jede Zeile der Tabelle ganz neu, wie die erste\n"
      "             Version: Töne, Ablage, Schritte, IPO, ATT und alles, wofür\n"
      "             die Tabelle keine Spalte hat, werden zurückgesetzt. Ohne diese\n"
      "             Option behält ein belegter Kanal, dessen Frequenz bleibt, all das.\n"
      "  --image    Daten > Vom FT857D lesen liest den ganzen Speicher, den CHIRP\n"
      "             kennt, in das CHIRP-Abbild KANALKIT.img und macht aus denselben\n"
      "             Bytes KANALKIT.CSV und KANALKIT.MEM. Ob es ein US-Gerät ist, sagt\n"
      "             das Funkgerät; --image=us oder --image=non-us wählt es selbst\n"
      "  --restore DATEI\n"
      "             Daten > Zum FT857D senden schreibt statt einer Tabelle die\n"
      "             Speicherdatei DATEI eines Lesens (KANALKIT.MEM) zurück: jeder\n"
      "             dort belegte Kanal bekommt alle 28 Bytes, wie sie gelesen wurden,\n"
      "             jeder dort leere wird gelöscht. Ein CHIRP-Abbild (DATEI.img, auch\n"
      "             in CHIRP bearbeitet) bringt seine Kanäle ins Funkgerät: Belegung\n"
      "             und alle Bytes der 210 Kanäle, nur was sich unterscheidet; sonst\n"
      "             nichts\n"
      "  --help     zeigt diese Hilfe\n"
      "  --version  zeigt die Version\n");
}

std::string VersionText(std::string_view version) {
  return "kanalkit " + std::string(version) + "\n";
}

// The two special cases come first, since the general message would call them unknown options.
// "--restore" arrives here only when its file name is missing or empty; otherwise the parser has
// consumed both words.
std::string UnknownArgumentText(std::string_view argument) {
  if (argument == WriteAllWithRestore) {
    return "kanalkit: --write-all und --restore gehen nicht zusammen: --restore schreibt die\n"
           "Speicherdatei immer so zurück, wie sie gelesen wurde.\n"
           "kanalkit --help zeigt die Optionen.\n";
  }
  if (argument == "--restore") {
    return "kanalkit: --restore braucht eine Speicherdatei (KANALKIT.MEM)\n"
           "kanalkit --help zeigt die Optionen.\n";
  }
  // "--bogus" is named an unknown option, "table.csv" an unexpected argument.
  const std::string what =
      argument.starts_with('-') ? "unbekannte Option" : "unerwartetes Argument";
  // Plain quotes: the text may go through a pipe in a code page without „ and “.
  return "kanalkit: " + what + " \"" + std::string(argument) +
         "\"\n"
         "kanalkit --help zeigt die Optionen.\n";
}

}  // namespace kanalkit

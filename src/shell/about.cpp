/*
 * Writes two fixed texts into the window and handles the keyboard input that follows each. A text
 * is an array with one element per window line, written in order by a shared helper. The
 * disclaimer ends in an open question, and the typed answer becomes the boolean the caller acts
 * on. The about text starts from a cleared window and clears it again once its key wait is over.
 */
#include "shell/about.h"

#include <array>
#include <string>
#include <string_view>

namespace kanalkit {

namespace {

// The size is part of the type, here and for the about text: one line more without raising it does
// not compile, and a size too large leaves empty elements that show as blank lines.
constexpr std::array<std::string_view, 13> DisclaimerLines = {
    "",
    "  - - - - > Wichtig !  < - - - - -",
    "",
    "Benutzung des Programms auf eigene Gefahr",
    "",
    "Ist der angeschlossene TRX ein YAESU FT-857D ?",
    "",
    "Durch Programmstart wird der Haftungsausschluß",
    "ausdrücklich anerkannt!",
    "",
    "Sind Sie mit allem einverstanden ?",
    "",
    "Tippen Sie \"Nein\" für Abbruch",
};
constexpr std::string_view DisclaimerQuestion = "oder Weitermachen = \"Ja\" : ";
constexpr int AnswerMaxLength = 255;

constexpr std::array<std::string_view, 34> AboutLines = {
    "",
    "   Verwendung ausschließlich im Amateurfunk",
    "   Haftung ausgeschlossen",
    "   ",
    "   Kleines Tool für die Speicherverwaltung des YAESU FT-857D",
    "   Möglicherweise läuft es nicht in Ordnern mit langen Namen!",
    "   ",
    "    - - - Programmstart - - -",
    "   1. FT-857D auf VFO stellen!",
    "   2. CAT-Speed einstellen, 4800 ist voreingestellt.",
    "   3. Auswahl Lesen- oder Schreiben und COM auswählen.",
    "   Bei Programmende wird eine INI-Datei angelegt und erspart",
    "   beim nächsten Start diese Eingaben.",
    "   Die beim Lesen des FT-857D erzeugte Tabelle: KANALKIT.CSV",
    "   kann mit jedem üblichen Kalkulationsprogramm bearbeitet",
    "   werden, notfalls reicht ein Texteditor.",
    "   Der Menüpunkt \"Zum FT-857D\" fordert zum Öffnen",
    "   der Tabelle auf und überträgt, soweit möglich, die Daten zum",
    "   FT-857D. Durch Änderung des Dateinamens kann auch eine andere",
    "   CSV-Tabelle benutzt werden, soweit die Anordnung der Parameter",
    "   eingehalten wird.",
    "   Alle Möglichkeiten der Speicherverwaltung sind mir noch",
    "   nicht bekannt, teste noch :-)",
    "   Leider ist die YAESU-Dokumentation in dieser Hinsicht",
    "   in meinen Augen mangelhaft und ich würde mir mehr",
    "   Offenheit gegenüber der Kundschaft wünschen.",
    "   Als Autodidakt und Hobbyprogrammierer bleibt mir oft nur",
    "   mühsames Ausprobieren mit vielen Mißerfolgen und hohem",
    "   Risiko fürs Gerät ;-(  und meine Nerven.  Also bitte Nach-",
    "   sicht bei kleinen Fehlern oder unvollständigen Funktionen",
    "",
    "   Sollte Ihnen das Tool trotzdem gefallen, würde ich mich",
    "   über eine kurze Nachricht per Packet-Radio an QQ0QQ freuen,",
    "   gern auch über eine QSL-Karte an QQ0QQ via QSL-Büro.",
};

void WriteLine(Window& window, std::string_view line) {
  window.WriteText(line);
  window.EndLine();
}

}  // namespace

bool AskAcceptance(Window& window) {
  for (std::string_view line : DisclaimerLines) WriteLine(window, line);
  window.WriteText(DisclaimerQuestion);
  std::string typed = window.ReadLine("? ", AnswerMaxLength);
  // Only the part before the first comma counts, so "Ja, gern" is accepted; without a comma find
  // gives npos and the whole text is kept. The comparison is exact: "ja", "JA" and an empty answer
  // all refuse.
  std::string_view answer = std::string_view(typed).substr(0, typed.find(','));
  return answer == "Ja";
}

void ShowAbout(Window& window, Clock& clock) {
  window.ClearWindow();
  for (std::string_view line : AboutLines) WriteLine(window, line);
  clock.Wait(AboutKeyDelay);
  // A key already waiting is consumed by this check and ends the display at once. Otherwise the
  // key waited for is taken afterwards, so that it is not left over for whatever looks for a key
  // next.
  if (!window.TakeKey()) {
    window.WaitForKey(AboutIdleMs);
    window.TakeKey();
  }
  window.ClearWindow();
}

}  // namespace kanalkit

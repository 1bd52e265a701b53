// Qt's own texts (message box buttons, the file dialog) in German like the rest of the program,
// from the translations Qt was installed with; the system's language does not matter.
#pragma once

class QTranslator;

namespace kanalkit {

// Loads qtbase_de into the translator and installs it in the application; false when the
// translation is not installed (Qt's texts then stay English). The translator must live as long
// as the texts are used.
bool InstallGermanQtTexts(QTranslator& translator);

}  // namespace kanalkit

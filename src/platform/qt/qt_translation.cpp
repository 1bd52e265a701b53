/*
 * Loads Qt's German base texts from Qt's own translations folder, then hooks them into the
 * application.
 */
#include "platform/qt/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kanalkit {

bool InstallGermanQtTexts(QTranslator& translator) {
  // The search falls back from qtbase_de_DE to qtbase_de, so the general German file is enough.
  if (!translator.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  return QCoreApplication::installTranslator(&translator);
}

}  // namespace kanalkit

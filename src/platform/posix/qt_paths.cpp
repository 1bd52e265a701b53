/*
 * Converts paths between Qt strings and the system's file-name bytes through QFile.
 */
#include "platform/qt/qt_paths.h"

#include <QFile>

namespace kanalkit {

QString PathToQt(std::string_view path) {
  // The length is passed along, so the view needs no terminating null.
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string PathFromQt(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace kanalkit

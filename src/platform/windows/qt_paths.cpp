/*
 * Converts paths between UTF-8 bytes and QString; bytes that are not UTF-8 do not survive the
 * round trip.
 */
#include "platform/qt/qt_paths.h"

namespace kanalkit {

QString PathToQt(std::string_view path) {
  return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

std::string PathFromQt(const QString& path) { return path.toUtf8().toStdString(); }

}  // namespace kanalkit

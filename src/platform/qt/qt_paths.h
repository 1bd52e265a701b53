// Paths between Qt and the program's file functions, which take the system's bytes on POSIX
// and UTF-8 on Windows (so that a folder of any name works; the ANSI code page would lose it).
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace kanalkit {

QString PathToQt(std::string_view path);
std::string PathFromQt(const QString& path);

}  // namespace kanalkit

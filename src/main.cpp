// kanalkit: the FT-857D memory channel tool. Takes no arguments; works in the current folder.
#include <QApplication>

#include "platform/qt/qt_platform.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  kanalkit::QtPlatform qt;
  kanalkit::InstallPlatform(qt.Get());
  kanalkit::StartUp();
  return 0;
}

// kanalkit: the FT-857D memory channel tool; works in the current folder.
#include <QApplication>
#include <cstring>

#include "platform/qt/qt_platform.h"
#include "platform/qt/termination.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  kanalkit::ProgramOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--fast") == 0) options.fast = true;
  }
  kanalkit::QtPlatform qt;
  kanalkit::Program program(qt.Get(), options);
  // From here on SIGTERM, SIGINT and SIGHUP end the program through its own end sequence.
  qt.termination().Install();
  kanalkit::TerminationNotifier notifier(qt.termination(),
                                         [&program](int signal) { program.OnTermination(signal); });
  program.StartUp();
  return 0;
}

// kanalkit: the FT-857D memory channel tool. Works in the current folder; its options are
// --help, --version, --fast and --demo (see UsageText).
#include <QApplication>
#include <QTranslator>
#include <cstdio>
#include <string>
#include <vector>

#include "demo/demo_radio.h"
#include "platform/command_line.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_translation.h"
#include "platform/qt/termination.h"
#include "shell/program.h"

namespace {

std::vector<std::string> Arguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

// Help, version or an unknown argument: print and give the status; no window has opened.
int Finish(const kanalkit::CommandLine& line) {
  using Action = kanalkit::CommandLine::Action;
  if (line.action == Action::Unknown) {
    std::fputs(kanalkit::UnknownArgumentText(line.unknown).c_str(), stderr);
    return kanalkit::ExitUnknownOption;
  }
  const std::string text = line.action == Action::ShowHelp
                               ? kanalkit::UsageText()
                               : kanalkit::VersionText(KANALKIT_VERSION);
  std::fputs(text.c_str(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Looked for before Qt starts, so that --help and --version work without a display.
  const kanalkit::CommandLine early = kanalkit::ParseCommandLine(Arguments(argc, argv), true);
  if (early.action != kanalkit::CommandLine::Action::Run) return Finish(early);

  QApplication app(argc, argv);  // takes Qt's own options out of argv
  const kanalkit::CommandLine line = kanalkit::ParseCommandLine(Arguments(argc, argv), false);
  if (line.action != kanalkit::CommandLine::Action::Run) return Finish(line);

  QTranslator qtTexts;
  kanalkit::InstallGermanQtTexts(qtTexts);
  kanalkit::QtPlatform qt;
  kanalkit::Platform platform = qt.Get();
  // --demo: the simulated radio takes the serial port's place; it waits on the same clock.
  kanalkit::DemoRadio demoRadio(*platform.clock);
  if (line.demo) platform.serial = &demoRadio;
  kanalkit::Program program(platform, kanalkit::ProgramOptions{line.fast, line.demo});
  // From here on SIGTERM, SIGINT and SIGHUP end the program through its own end sequence.
  qt.termination().Install();
  kanalkit::TerminationNotifier notifier(qt.termination(),
                                         [&program](int signal) { program.OnTermination(signal); });
  program.StartUp();
  return 0;
}

// kanalkit: the FT-857D memory channel tool. Works in the current folder; its options are
// --help, --version, --fast, --demo, --write-all, --image and --restore FILE (see UsageText).
#include <QApplication>
#include <QTranslator>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "demo/demo_radio.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_translation.h"
#include "platform/qt/termination.h"
#include "shell/program.h"

namespace {

kanalkit::ModelChoice ImageChoiceOf(kanalkit::CommandLine::ImageModel model) {
  switch (model) {
    case kanalkit::CommandLine::ImageModel::Us:
      return kanalkit::ModelChoice::Us;
    case kanalkit::CommandLine::ImageModel::NonUs:
      return kanalkit::ModelChoice::NotUs;
    case kanalkit::CommandLine::ImageModel::FromRadio:
      break;
  }
  return kanalkit::ModelChoice::FromJumperWord;
}

std::vector<std::string> Arguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>{};
}

// Help, version or an unknown argument: print and give the status; no window has opened.
int Finish(const kanalkit::CommandLine& line) {
  using Action = kanalkit::CommandLine::Action;
  if (line.action == Action::Unknown) {
    kanalkit::PrintToConsole(kanalkit::ConsoleStream::Error,
                             kanalkit::UnknownArgumentText(line.unknown));
    return kanalkit::ExitUnknownOption;
  }
  const std::string text = line.action == Action::ShowHelp
                               ? kanalkit::UsageText()
                               : kanalkit::VersionText(KANALKIT_VERSION);
  kanalkit::PrintToConsole(kanalkit::ConsoleStream::Output, text);
  return 0;
}

// While it lives, an exit() from inside the toolkit ends the program through EndAbruptly.
class AbruptEnd {
 public:
  explicit AbruptEnd(kanalkit::Program& program) {
    running = &program;
    static const bool registered = std::atexit([] {
                                     if (running != nullptr)
                                       std::exchange(running, nullptr)->EndAbruptly();
                                   }) == 0;
    (void)registered;
  }
  ~AbruptEnd() { running = nullptr; }
  AbruptEnd(const AbruptEnd&) = delete;
  AbruptEnd& operator=(const AbruptEnd&) = delete;

 private:
  static inline kanalkit::Program* running = nullptr;
};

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
  std::optional<kanalkit::DemoRadio> demoRadio;
  if (line.demo) platform.serial = &demoRadio.emplace(*platform.clock);
  kanalkit::Program program(
      platform, kanalkit::ProgramOptions{line.fast, line.demo, line.restore, line.writeAll,
                                         line.image, ImageChoiceOf(line.imageModel)});
  // From here on SIGTERM, SIGINT and SIGHUP end the program through its own end sequence.
  qt.termination().Install();
  kanalkit::TerminationNotifier notifier(qt.termination(),
                                         [&program](int signal) { program.OnTermination(signal); });
  // Qt ends the process with exit(1) when the X display goes away, even during a readout; the
  // port and the table are put in order on that path too.
  const AbruptEnd abruptEnd(program);
  program.StartUp();
  return 0;
}

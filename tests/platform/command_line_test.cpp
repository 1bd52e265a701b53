// The command line: what each argument list asks for, before and after Qt took its options,
// and the texts printed for help, version and an unknown argument.
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_columns.h"

namespace kanalkit {
namespace {

using Action = CommandLine::Action;

// Feeds argument lists to ParseCommandLine and compares fields of the returned CommandLine, then
// checks the texts built for the terminal. Each case row holds the arguments and the expected
// fields, and three of the four tables also say whether Qt's own options may still stand in the
// list. A refused argument travels from the parser through the field unknown to
// UnknownArgumentText, which turns it into the German message. The tests share no state, so each
// can run alone.
TEST(CommandLineTest, ArgumentsGiveTheirAction) {
  const struct Case {
    std::vector<std::string> arguments;
    // With true, -platform and the value after it are skipped: -platform offscreen extra reports
    // extra, not offscreen. With false, a leftover such as -bogus is refused.
    bool beforeToolkit;
    // The first deciding argument wins: --help --bogus shows help, while --bogus --help is
    // refused.
    Action action;
    // Options read before the deciding argument keep their effect, so --fast --help expects
    // ShowHelp with fast still true.
    bool fast;
    std::string unknown;
  } cases[] = {
      {{}, true, Action::Run, false, ""},
      {{}, false, Action::Run, false, ""},
      {{"--fast"}, false, Action::Run, true, ""},
      {{"--fast", "--fast"}, false, Action::Run, true, ""},
      {{"--help"}, true, Action::ShowHelp, false, ""},
      {{"--version"}, true, Action::ShowVersion, false, ""},
      {{"--fast", "--help"}, false, Action::ShowHelp, true, ""},
      {{"--help", "--bogus"}, false, Action::ShowHelp, false, ""},
      {{"--bogus", "--help"}, true, Action::Unknown, false, "--bogus"},
      {{"--Fast"}, true, Action::Unknown, false, "--Fast"},
      {{"--fast=1"}, true, Action::Unknown, false, "--fast=1"},
      {{"-h"}, false, Action::Unknown, false, "-h"},
      {{"-"}, true, Action::Unknown, false, "-"},
      {{"--"}, true, Action::Unknown, false, "--"},
      {{"FT_MEIN.CSV"}, true, Action::Unknown, false, "FT_MEIN.CSV"},
      // Qt's options and their values wait for Qt; help still works without a display.
      {{"-platform", "offscreen", "--help"}, true, Action::ShowHelp, false, ""},
      {{"-platform", "offscreen", "--fast"}, true, Action::Run, true, ""},
      {{"-reverse", "--fast"}, true, Action::Run, true, ""},
      {{"-platform", "offscreen", "extra"}, true, Action::Unknown, false, "extra"},
      // What Qt left is not understood.
      {{"-bogus"}, false, Action::Unknown, false, "-bogus"},
      {{"--fast", "stray"}, false, Action::Unknown, true, "stray"},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& argument : c.arguments) name += argument + " ";
    // The trace tells the rows apart; an empty list shows only its phase.
    SCOPED_TRACE(name + (c.beforeToolkit ? "(before Qt)" : "(after Qt)"));
    const CommandLine line = ParseCommandLine(c.arguments, c.beforeToolkit);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.fast, c.fast);
    EXPECT_EQ(line.unknown, c.unknown);
  }
}

TEST(CommandLineTest, DemoGoesWithTheOtherOptions) {
  const struct Case {
    std::vector<std::string> arguments;
    bool beforeToolkit;
    Action action;
    // Stays true beside --help, but --Demo leaves it false because option names are compared with
    // their case.
    bool demo;
    bool fast;
  } cases[] = {
      {{"--demo"}, false, Action::Run, true, false},
      {{"--demo", "--fast"}, true, Action::Run, true, true},
      {{"-platform", "offscreen", "--demo"}, true, Action::Run, true, false},
      {{"--demo", "--help"}, false, Action::ShowHelp, true, false},
      {{"--Demo"}, false, Action::Unknown, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const CommandLine line = ParseCommandLine(c.arguments, c.beforeToolkit);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.demo, c.demo);
    EXPECT_EQ(line.fast, c.fast);
  }
}

// The file after --restore is its value, also before the toolkit took its own options.
TEST(CommandLineTest, RestoreTakesTheFileAfterIt) {
  const struct Case {
    std::vector<std::string> arguments;
    bool beforeToolkit;
    Action action;
    // Expected even when the action is Unknown: both rows with --write-all still carry
    // KANALKIT.MEM. A missing or empty file name leaves it empty.
    const char* restore;
  } cases[] = {
      {{"--restore", "KANALKIT.MEM"}, false, Action::Run, "KANALKIT.MEM"},
      {{"-platform", "offscreen", "--restore", "a b.MEM", "--fast"}, true, Action::Run, "a b.MEM"},
      {{"--restore"}, false, Action::Unknown, ""},
      {{"--restore", ""}, true, Action::Unknown, ""},
      // A restore writes the file as read: --write-all would mean nothing, and is refused.
      {{"--write-all", "--restore", "KANALKIT.MEM"}, false, Action::Unknown, "KANALKIT.MEM"},
      {{"--restore", "KANALKIT.MEM", "--write-all"}, true, Action::Unknown, "KANALKIT.MEM"},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments, c.beforeToolkit);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.restore, c.restore);
  }
  // The refused pair has no single wrong argument, so unknown carries the constant
  // WriteAllWithRestore. Parser and message text must agree on it.
  EXPECT_EQ(ParseCommandLine({"--write-all", "--restore", "X.MEM"}, false).unknown,
            WriteAllWithRestore);
  EXPECT_NE(UnknownArgumentText(WriteAllWithRestore).find("--write-all und --restore"),
            std::string::npos);
  // A lone --restore is a known option without its file, so it gets its own sentence instead of
  // "unbekannte Option".
  EXPECT_EQ(UnknownArgumentText("--restore"),
            "kanalkit: --restore braucht eine Speicherdatei (KANALKIT.MEM)\n"
            "kanalkit --help zeigt die Optionen.\n");
}

TEST(CommandLineTest, ImageWithTheModelOrWithout) {
  using Model = CommandLine::ImageModel;
  const struct Case {
    std::vector<std::string> arguments;
    Action action;
    bool image;
    // The model counts only when joined by an equals sign and in lower case. --image us keeps
    // image true with FromRadio and refuses us as a stray word, while --image=US is refused whole
    // and leaves image false.
    Model model;
  } cases[] = {
      {{"--image"}, Action::Run, true, Model::FromRadio},
      {{"--image=us", "--fast"}, Action::Run, true, Model::Us},
      {{"--image=non-us"}, Action::Run, true, Model::NonUs},
      {{"--image", "--restore", "EDITED.img"}, Action::Run, true, Model::FromRadio},
      {{"--image=US"}, Action::Unknown, false, Model::FromRadio},
      {{"--image=eu"}, Action::Unknown, false, Model::FromRadio},
      {{"--image", "us"}, Action::Unknown, true, Model::FromRadio},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const CommandLine line = ParseCommandLine(c.arguments, false);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.image, c.image);
    EXPECT_EQ(line.imageModel, c.model);
  }
}

TEST(CommandLineTest, TextsForTheTerminal) {
  const std::string usage = UsageText();
  for (const char* part :
       {"Aufruf: kanalkit [--fast]", "KANALKIT.CSV", "KANALKIT.INI", "KANALKIT.BAK", "--fast",
        "Schnellmodus", "--demo", "radio.img", "--help", "--version", "Speicherkanäle"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(usage.back(), '\n');
  // An 80-column console wraps a longer line in the middle of a word.
  for (std::size_t at = 0, end; at < usage.size(); at = end + 1) {
    // The closing newline checked above ends the last line too, so at then reaches usage.size()
    // and the loop stops.
    end = usage.find('\n', at);
    const std::string line = usage.substr(at, end - at);
    // ColumnsOf rather than line.size(), because an umlaut is two bytes in UTF-8: Speicherkanäle
    // has 14 letters but 15 bytes.
    EXPECT_LE(ColumnsOf(line), 79u) << line;
  }
  EXPECT_EQ(VersionText("1.0"), "kanalkit 1.0\n");
  // A leading dash makes it an unknown option; without one, as with x below, it is an unexpected
  // argument.
  EXPECT_EQ(UnknownArgumentText("--bogus"),
            "kanalkit: unbekannte Option \"--bogus\"\nkanalkit --help zeigt die Optionen.\n");
  EXPECT_EQ(UnknownArgumentText("x"),
            "kanalkit: unerwartetes Argument \"x\"\nkanalkit --help zeigt die Optionen.\n");
}

}  // namespace
}  // namespace kanalkit

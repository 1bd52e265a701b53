// The program's command line: --help, --version, --fast, --demo, --write-all, --image[=us|=non-us]
// and --restore FILE,
// and the texts printed for them. Pure: it prints nothing and knows no toolkit; main() prints and
// ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kanalkit {

struct CommandLine {
  enum class Action { Run, ShowHelp, ShowVersion, Unknown };
  Action action = Action::Run;
  bool fast = false;      // --fast: each command goes out as soon as the previous answer is in
  bool demo = false;      // --demo: a simulated radio inside the program instead of the port
  std::string restore;    // --restore FILE: the send writes this record file back
  bool writeAll = false;  // --write-all: a send writes every row whole and resets the rest
  // --image: the readout reads the whole radio into a CHIRP image as well; =us or =non-us
  // chooses the image's model instead of the radio's jumper word.
  bool image = false;
  enum class ImageModel { FromRadio, Us, NonUs };
  ImageModel imageModel = ImageModel::FromRadio;
  std::string unknown;  // the first argument not understood, for Action::Unknown
};

// What CommandLine::unknown holds for --write-all given with --restore, which is refused.
inline constexpr std::string_view WriteAllWithRestore = "--write-all --restore";

// Status of a run that ended on an unknown argument.
inline constexpr int ExitUnknownOption = 2;

// Reads the arguments after the program name, left to right: --help or --version ends the
// reading, the first argument not understood makes the line Unknown. The toolkit's options are
// single-dash words (-platform, -display), some with a value; before the toolkit has taken them
// (beforeToolkit), a "-word" and a plain word right after it are left alone; afterwards, what
// is still there is not understood.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments, bool beforeToolkit);

// Texts for the terminal, UTF-8, each ending in a line end.
std::string UsageText();
std::string VersionText(std::string_view version);
std::string UnknownArgumentText(std::string_view argument);

}  // namespace kanalkit

// kanalkit-table: the channel table without a radio. `check` shows what an upload of a table
// will do, `from-chirp` and `to-chirp` move channel lists between CHIRP's CSV and the table.
//   kanalkit-table check TABLE
//   kanalkit-table from-chirp CHIRP.csv [-o FT_NAME.CSV] [--first N]
//   kanalkit-table to-chirp TABLE [-o out.csv]
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "conversions.h"
#include "platform/cp1252.h"
#include "platform/files.h"
#include "table_check.h"

namespace kanalkit {
namespace {

constexpr int ExitOk = 0;
constexpr int ExitSomeRows = 1;  // check: a row is refused; conversions: a line left out
constexpr int ExitNoFile = 2;    // nothing could be read or written, or a wrong command line

constexpr const char* ToolHelp =
    "Usage: kanalkit-table COMMAND [options] FILE\n"
    "The channel table of kanalkit without a radio; nothing is sent, no port is opened.\n"
    "\n"
    "Commands:\n"
    "  check TABLE          what an upload of TABLE will do, line by line, and what the radio\n"
    "                       will then hold\n"
    "  from-chirp CHIRP.csv a table (FT_*.CSV) from a CHIRP CSV channel list\n"
    "  to-chirp TABLE       a CHIRP CSV channel list from a table\n"
    "\n"
    "  --help               this text; `kanalkit-table COMMAND --help` for a command\n"
    "  --version            the version\n"
    "\n"
    "Exit status: 0 all well; 1 rows refused (check) or lines left out (conversions);\n"
    "2 a file that cannot be read or written, or a wrong command line.\n";

constexpr const char* CheckHelp =
    "Usage: kanalkit-table check TABLE\n"
    "Reads TABLE exactly as kanalkit's upload (Daten > Zum FT857D senden) reads it and prints\n"
    "for every line: write channel N, clear channel N, skip, or refuse with the upload's own\n"
    "reason; for a written row what the radio will then hold (mode, frequency, shift or split,\n"
    "name as the radio shows it, marks), and a warning for each difference from what the row\n"
    "asks for. Nothing is sent anywhere.\n"
    "\n"
    "Exit status: 0 no row refused, 1 a row refused, 2 the file cannot be read.\n";

constexpr const char* FromChirpHelp =
    "Usage: kanalkit-table from-chirp CHIRP.csv [-o FT_NAME.CSV] [--first N]\n"
    "Writes a kanalkit table (the header and 44-character rows, CR LF) from a CHIRP CSV\n"
    "channel list. Columns are found by their header names; Location 1 to 210 is the channel.\n"
    "\n"
    "  -o FILE     the table to write (default: FT_ and the list's name in capitals, .CSV,\n"
    "              in the current folder); never the input itself\n"
    "  --first N   number the channels N, N+1, ... in file order instead of by Location\n"
    "              (for lists from radios that count from 0)\n"
    "\n"
    "Lines that cannot become a channel are reported with their line number and left out.\n"
    "Exit status: 0 every line converted, 1 lines left out, 2 no table written.\n";

constexpr const char* ToChirpHelp =
    "Usage: kanalkit-table to-chirp TABLE [-o out.csv]\n"
    "Writes a CHIRP CSV channel list from a kanalkit table (KANALKIT.CSV from a readout),\n"
    "one line for every channel the upload would write, Location = channel number.\n"
    "\n"
    "  -o FILE     the list to write (default: the table's name with -chirp.csv, in the\n"
    "              current folder); never the input itself\n"
    "\n"
    "Exit status: 0 every row converted, 1 rows left out, 2 no list written.\n";

void Print(std::FILE* to, std::string_view text) { std::fwrite(text.data(), 1, text.size(), to); }

int Usage(const std::string& problem) {
  Print(stderr, "kanalkit-table: " + problem + "\nTry 'kanalkit-table --help'.\n");
  return ExitNoFile;
}

std::string Count(int n, const std::string& what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Stem(const std::string& path) {
  std::string base = BaseName(path);
  const std::size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  return base;
}

// Opens a plain file for reading; a device or a folder read as a list would never end.
bool OpenInput(const std::string& path, InputFile& file, std::string& error) {
  if (!IsRegularFile(path)) {
    error = FileExists(path) ? "not a plain file" : std::strerror(ENOENT);
    return false;
  }
  if (!file.Open(path)) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

// The whole text replaces the target only once it is complete (the program's own atomic
// write): an interrupted run never leaves half a table. The input is never the target.
bool WriteBeside(const std::string& target, const std::string& input, const std::string& text,
                 std::string& error) {
  if (FileExists(target)) {
    if (IsSameFile(target, input, Links::Followed)) {
      error = "is the input file; choose another name with -o";
      return false;
    }
    if (!IsRegularFile(target)) {
      error = "exists and is not a plain file";
      return false;
    }
  }
  if (const int failure = WriteFileAtomically(target, text); failure != 0) {
    error = std::strerror(failure);
    return false;
  }
  return true;
}

struct Arguments {
  std::string command;
  std::vector<std::string> files;
  std::string output;
  std::optional<int> first;
  bool help = false;
};

int RunCheck(const Arguments& args) {
  if (args.files.size() != 1) return Usage("check needs one TABLE");
  if (!args.output.empty() || args.first) return Usage("check takes no -o or --first");
  const std::string& path = args.files[0];
  InputFile file;
  std::string error;
  if (!OpenInput(path, file, error)) {
    Print(stderr, "kanalkit-table: " + path + ": cannot be read: " + error + "\n");
    return ExitNoFile;
  }
  std::string report;
  const CheckSummary summary = CheckTable(file, path, report);
  Print(stdout, report);
  return summary.refused > 0 ? ExitSomeRows : ExitOk;
}

int RunConversion(const Arguments& args) {
  const bool fromChirp = args.command == "from-chirp";
  if (args.files.size() != 1) {
    return Usage(args.command + (fromChirp ? " needs one CHIRP.csv" : " needs one TABLE"));
  }
  if (!fromChirp && args.first) return Usage("--first belongs to from-chirp");
  const std::string& path = args.files[0];
  std::string target = args.output;
  if (target.empty()) {
    target = fromChirp ? "FT_" + AsciiUpper(Stem(path)) + ".CSV" : Stem(path) + "-chirp.csv";
  }
  InputFile file;
  std::string error;
  if (!OpenInput(path, file, error)) {
    Print(stderr, "kanalkit-table: " + path + ": cannot be read: " + error + "\n");
    return ExitNoFile;
  }
  const Conversion conversion =
      fromChirp ? FromChirp(file, path, FromChirpOptions{args.first}) : ToChirp(file, path);
  file.Close();
  if (conversion.fatal) {
    Print(stderr, conversion.report);
    return ExitNoFile;
  }
  Print(stdout, conversion.report);
  if (!WriteBeside(target, path, conversion.output, error)) {
    Print(stderr, "kanalkit-table: " + target + ": " + error + "; nothing written\n");
    return ExitNoFile;
  }
  std::string summary = path + ": " + std::to_string(conversion.rowsRead) + " rows read, " +
                        std::to_string(conversion.written) + " channels written to " + target +
                        ", " + std::to_string(conversion.leftOut) + " left out";
  if (conversion.empty > 0) {
    summary += ", " + std::to_string(conversion.empty) + " without a channel";
  }
  summary += "; " + Count(conversion.warnings, "warning") + "\n";
  Print(stdout, summary);
  if (fromChirp) {
    const std::string base = BaseName(target);
    if (base.substr(0, 3) != "FT_" ||
        AsciiUpper(base.substr(base.size() >= 4 ? base.size() - 4 : 0)) != ".CSV") {
      Print(stdout, "Note: kanalkit's upload lists only files named FT_*.CSV.\n");
    }
  }
  return conversion.leftOut > 0 ? ExitSomeRows : ExitOk;
}

int Run(int argc, char** argv) {
  if (argc < 2) return Usage("no command");
  Arguments args;
  args.command = argv[1];
  if (args.command == "--help" || args.command == "-h") {
    Print(stdout, ToolHelp);
    return ExitOk;
  }
  if (args.command == "--version") {
    Print(stdout, "kanalkit-table " KANALKIT_VERSION "\n");
    return ExitOk;
  }
  const char* help = args.command == "check"        ? CheckHelp
                     : args.command == "from-chirp" ? FromChirpHelp
                     : args.command == "to-chirp"   ? ToChirpHelp
                                                    : nullptr;
  if (help == nullptr) return Usage("unknown command '" + args.command + "'");
  const bool conversion = args.command != "check";
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      args.help = true;
    } else if (conversion && (arg == "-o" || arg == "--output")) {
      if (++i >= argc) return Usage(arg + " needs a file name");
      args.output = argv[i];
    } else if (arg == "--first") {
      if (++i >= argc) return Usage("--first needs a number");
      const std::string_view text = argv[i];
      int n = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
      if (ec != std::errc() || end != text.data() + text.size()) {
        return Usage("--first needs a whole number, not '" + std::string(text) + "'");
      }
      args.first = n;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option '" + arg + "' for " + args.command);
    } else {
      args.files.push_back(arg);
    }
  }
  if (args.help) {
    Print(stdout, help);
    return ExitOk;
  }
  return conversion ? RunConversion(args) : RunCheck(args);
}

}  // namespace
}  // namespace kanalkit

int main(int argc, char** argv) { return kanalkit::Run(argc, argv); }

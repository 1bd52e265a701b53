/*
 * Turns the command line into SimOptions and prints the help, both from the one table Options, so
 * the two cannot name different options. ParseSimOptions derives getopt_long's table from it, lets
 * the matching entry's apply function check and store the value, and notes in Given what the
 * stored values alone cannot show. Only after the last option do the Rules judge the combination,
 * so the order on the command line does not matter to them. On failure the error text is set, but
 * options may already be partly filled.
 */
#include "sim_options.h"

#include <getopt.h>

#include <array>
#include <charconv>
#include <cstring>
#include <type_traits>
#include <vector>

namespace kanalkit::sim {

namespace {

// The whole text must be the number: from_chars takes no leading space or plus sign, and the test
// against end refuses a tail such as "12x". Empty text and numbers too big for long fail through
// ec. A number outside the range is still stored: "70000" against 0 to 60000 leaves 70000 in value
// and returns false, so value counts only after true.
bool ParseNumber(const char* text, long lowest, long highest, long& value) {
  const char* end = text + std::strlen(text);
  const auto [ptr, ec] = std::from_chars(text, end, value);
  return ec == std::errc() && ptr == end && ptr != text && value >= lowest && value <= highest;
}

// "N:MS" (and ":HEX" when hex is given): a frame number, milliseconds and noise bytes.
bool ParseFrameTime(const char* text, long& frame, int& ms, std::string* hex) {
  const std::string value = text;
  // With hex, "3:50:0000" has its colons at 1 and 4: the frame is 3, the milliseconds are the two
  // characters from index 2, "50", and the noise is two zero bytes. Without hex the second colon
  // is not looked for, so "3:50:00" gives "50:00" as milliseconds and ParseNumber refuses it.
  const std::size_t first = value.find(':');
  const std::size_t second =
      hex != nullptr && first != std::string::npos ? value.find(':', first + 1) : std::string::npos;
  if (first == std::string::npos || (hex != nullptr && second == std::string::npos)) return false;
  long number = 0;
  const std::string msText =
      value.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  // frame is written directly, even if the milliseconds or the bytes then fail; ms is set only
  // when both numbers hold.
  if (!ParseNumber(value.substr(0, first).c_str(), 1, 1L << 40, frame) ||
      !ParseNumber(msText.c_str(), 0, 60000, number)) {
    return false;
  }
  ms = static_cast<int>(number);
  if (hex == nullptr) return true;
  const std::string digits = value.substr(second + 1);
  // Two digits make a byte, so an odd count is refused, and 32 digits are the 16 bytes the help
  // allows.
  if (digits.empty() || digits.size() % 2 != 0 || digits.size() > 32) return false;
  // An option given twice must replace its earlier bytes, not add to them.
  hex->clear();
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    unsigned byte = 0;
    const auto [ptr, ec] = std::from_chars(digits.data() + i, digits.data() + i + 2, byte, 16);
    // The pointer test catches a pair like "1g", where from_chars succeeds after one digit.
    if (ec != std::errc() || ptr != digits.data() + i + 2) return false;
    *hex += static_cast<char>(byte);
  }
  return true;
}

// "N" or "N:HEX": a frame number and the bytes XORed into its answer (default 01).
bool ParseBitError(const char* text, long& frame, std::string& mask) {
  const std::string value = text;
  const std::size_t colon = value.find(':');
  // Without a colon, substr takes the whole text as the frame number.
  if (!ParseNumber(value.substr(0, colon).c_str(), 1, 1L << 40, frame)) return false;
  if (colon == std::string::npos) {
    mask = "\x01";
    return true;
  }
  const std::string digits = value.substr(colon + 1);
  // Up to 3 bytes, as many as the longest read answer carries. "7:0080" leaves the first byte of
  // answer 7 alone and flips the top bit of the second; the simulator ignores mask bytes beyond
  // the answer's end.
  if (digits.empty() || digits.size() % 2 != 0 || digits.size() > 6) return false;
  mask.clear();
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    unsigned byte = 0;
    const auto [ptr, ec] = std::from_chars(digits.data() + i, digits.data() + i + 2, byte, 16);
    if (ec != std::errc() || ptr != digits.data() + i + 2) return false;
    mask += static_cast<char>(byte);
  }
  return true;
}

// What the options said beyond their values, for the rules that join them.
struct Given {
  // Both switches write readAnswer and the later one wins, so only these two flags show that both
  // were given.
  bool oneByte = false;
  bool threeBytes = false;
  bool linkName = false;
  // Needed because an explicit 0 looks the same as the default.
  bool strayMs = false;
};

// One option: its name, the value it takes ("" for a switch), its help (lines after the first
// are indented under the first), what it does with its value, and what a bad value is told.
struct OptionSpec {
  // Must view a whole string literal: getopt gets only the data pointer and reads up to the
  // terminating zero.
  std::string_view name;
  // Being empty or not also decides whether getopt demands an argument.
  std::string_view value;
  std::string_view help;
  // Returns false to refuse the value. For a switch the value is null, so its function must not
  // read it.
  bool (*apply)(const char* value, SimOptions& options, Given& given);
  // Stays empty where apply cannot fail.
  std::string_view problem = {};
};

// A number in a range into an int or long member.
template <auto Member, long Lowest, long Highest>
bool Number(const char* text, SimOptions& options, Given&) {
  // The limits are template arguments so that each use is a plain function that fits
  // OptionSpec::apply. The cast goes to the member's own type, so Highest must fit that type:
  // 60000 for the int members, Frame for the long ones.
  long number = 0;
  if (!ParseNumber(text, Lowest, Highest, number)) return false;
  options.*Member = static_cast<std::remove_reference_t<decltype(options.*Member)>>(number);
  return true;
}
// Takes any text, even an empty one; the simulator treats an empty path as an option not given.
template <auto Member>
bool Text(const char* text, SimOptions& options, Given&) {
  options.*Member = text;
  return true;
}
constexpr long Frame = 1L << 40;  // frame numbers: 1 and up, far beyond any run
constexpr const char* MsRange = "needs a number of 0 to 60000";
constexpr const char* FrameNumber = "needs a frame number of 1 or more";

// An entry's position gives its getopt code, so entries can be moved or added without a second
// list to keep in step. A newline in a help text starts a line that SimUsage indents.
constexpr auto Options = std::to_array<OptionSpec>({
    {"image", "FILE",
     "memory image of 65536 bytes to load (missing: all zero); left as\nit is unless "
     "--write-back",
     Text<&SimOptions::imagePath>},
    {"write-back", "", "save the image back into the --image file on exit",
     [](const char*, SimOptions& options, Given&) { return options.writeBack = true; }},
    {"save", "FILE", "save the image into FILE on exit", Text<&SimOptions::savePath>},
    {"latency-ms", "N",
     "wait N ms before each answer; frames that arrive meanwhile are\nanswered in turn",
     Number<&SimOptions::latencyMs, 0, 60000>, MsRange},
    {"latency-from", "N:MS", "frames N and later (counted from 1) are answered after MS ms",
     [](const char* text, SimOptions& options, Given&) {
       return ParseFrameTime(text, options.latencyFrom, options.laterLatencyMs, nullptr);
     },
     "needs N:MS, a frame number of 1 or more and 0 to 60000 ms"},
    {"split-ms", "N", "send the second byte of each read answer N ms after the first",
     Number<&SimOptions::splitMs, 1, 60000>, "needs a number of 1 to 60000"},
    {"baud-pace", "",
     "take frames and send answers at the line speed the port is set\nto: one byte per "
     "character time (11 bits at 8N2)",
     [](const char*, SimOptions& options, Given&) { return options.baudPace = true; }},
    {"silent-from", "N", "frames N and later (counted from 1) are neither answered nor carried out",
     Number<&SimOptions::silentFrom, 1, Frame>, FrameNumber},
    {"one-byte", "", "read answers carry only the byte at the address",
     [](const char*, SimOptions& options, Given& given) {
       // The assignment on the return line yields true, which also tells the parser that the
       // option was accepted; the other switches do the same.
       options.readAnswer = ReadAnswer::OneByte;
       return given.oneByte = true;
     }},
    {"three-bytes", "", "read answers carry the bytes at A, A+1 and A+2",
     [](const char*, SimOptions& options, Given& given) {
       options.readAnswer = ReadAnswer::ThreeBytes;
       return given.threeBytes = true;
     }},
    {"hangup-at", "N",
     "when frame N arrives, close the device and remove the link (cable\npulled); runs on "
     "until SIGINT or SIGTERM",
     Number<&SimOptions::hangupAt, 1, Frame>, FrameNumber},
    {"stray-byte-after", "N", "one stray byte (EE) after the answer to frame N (counted from 1)",
     Number<&SimOptions::strayAfter, 1, Frame>, FrameNumber},
    {"stray-ms", "MS", "the stray byte MS ms after that answer's last byte (default 0)",
     [](const char* text, SimOptions& options, Given& given) {
       // Set before the value is checked, which makes no difference: a refused value ends the
       // parsing.
       given.strayMs = true;
       return Number<&SimOptions::strayMs, 0, 60000>(text, options, given);
     },
     MsRange},
    {"late-tail-ms", "MS", "a late third byte (the byte at A+2) MS ms after every read answer",
     Number<&SimOptions::lateTailMs, 0, 60000>, MsRange},
    {"noise-after", "N:MS:HEX", "the bytes HEX (e.g. 0000, up to 16) MS ms after frame N arrived",
     [](const char* text, SimOptions& options, Given&) {
       return ParseFrameTime(text, options.noiseAfter, options.noiseMs, &options.noise);
     },
     "needs N:MS:HEX, a frame number, 0 to 60000 ms and 1 to 16 bytes"},
    {"bit-error", "N[:HEX]",
     "the answer to frame N leaves with its bytes XORed with HEX, first\nbyte first (default 01: "
     "bit 0 of the first byte), as a bit error on\nthe line; the frame is carried out as sent",
     [](const char* text, SimOptions& options, Given&) {
       return ParseBitError(text, options.bitErrorAt, options.bitErrorMask);
     },
     "needs N or N:HEX, a frame number and 1 to 3 bytes"},
    {"lose-frame", "N:MS:HEX",
     "frame N is lost on the line: neither carried out nor answered; the\nbytes HEX come MS ms "
     "after it arrived, to be taken for its answer",
     [](const char* text, SimOptions& options, Given&) {
       return ParseFrameTime(text, options.loseFrame, options.loseMs, &options.loseNoise);
     },
     "needs N:MS:HEX, a frame number, 0 to 60000 ms and 1 to 16 bytes"},
    {"log", "FILE", "one line per frame: index, bytes, what was done", Text<&SimOptions::logPath>},
    {"frame-times", "FILE",
     "one line per frame: index, seconds on the monotonic clock\n(6 decimals) when it arrived, "
     "bytes",
     Text<&SimOptions::frameTimesPath>},
    {"link-dir", "DIR", "create the link DIR/NAME to the device", Text<&SimOptions::linkDir>},
    {"link-name", "NAME", "name of that link (default com1)",
     [](const char* text, SimOptions& options, Given& given) {
       options.linkName = text;
       return given.linkName = true;
     }},
    {"ready-file", "FILE", "written once the device can be opened: lines pid=, slave=, link=",
     Text<&SimOptions::readyFile>},
    {"help", "", "this text",
     [](const char*, SimOptions& options, Given&) { return options.help = true; }},
});

// How options go together, checked once all are read: a rule that holds is the error told.
struct Rule {
  bool (*broken)(const SimOptions& options, const Given& given);
  std::string_view error;
};
constexpr auto Rules = std::to_array<Rule>({
    {[](const SimOptions&, const Given& given) { return given.oneByte && given.threeBytes; },
     "--one-byte and --three-bytes exclude each other"},
    {[](const SimOptions& options, const Given&) {
       // The name is appended to the folder and a slash, so a slash in it, "." or ".." would lead
       // away from a new entry in that folder.
       return options.linkName.empty() || options.linkName.find('/') != std::string::npos ||
              options.linkName == "." || options.linkName == "..";
     },
     "--link-name must be a plain file name"},
    {[](const SimOptions& options, const Given& given) {
       // A negative value means no late tail, since 0 ms is a valid delay.
       return options.lateTailMs >= 0 && (given.oneByte || given.threeBytes);
     },
     "--late-tail-ms goes with two-byte read answers only"},
    {[](const SimOptions& options, const Given& given) {
       // Frame numbers start at 1, so 0 means that --stray-byte-after was not given.
       return given.strayMs && options.strayAfter == 0;
     },
     "--stray-ms needs --stray-byte-after"},
    {[](const SimOptions& options, const Given& given) {
       return given.linkName && options.linkDir.empty();
     },
     "--link-name needs --link-dir"},
    {[](const SimOptions& options, const Given&) {
       return options.writeBack && options.imagePath.empty();
     },
     "--write-back needs --image"},
    {[](const SimOptions& options, const Given&) {
       // savePath holds only what --save gave at this point; --write-back fills it after the
       // rules.
       return options.writeBack && !options.savePath.empty();
     },
     "--write-back and --save exclude each other"},
});

// getopt's code for the option at index i of Options.
constexpr int FirstCode = 1000;

}  // namespace

std::string SimUsage() {
  // The help column: options whose name and value reach into it have their help on a line
  // of its own.
  constexpr std::size_t HelpColumn = 21;
  const std::string indent(HelpColumn, ' ');
  std::string usage =
      "Usage: kanalkit-radio-sim [options]\n"
      "Serves the FT-857D's CAT EEPROM commands (read 0xBB, write 0xBC) on a pseudo-terminal.\n";
  for (const OptionSpec& entry : Options) {
    std::string head = "  --" + std::string(entry.name);
    if (!entry.value.empty()) head += " " + std::string(entry.value);
    // "  --image FILE" has 14 characters and gets 7 spaces; "  --stray-byte-after N" has 22, so
    // its help moves to the next line. The strict comparison keeps at least one space between
    // them.
    usage += head.size() < HelpColumn ? head + std::string(HelpColumn - head.size(), ' ')
                                      : head + "\n" + indent;
    for (char c : entry.help) usage += c == '\n' ? "\n" + indent : std::string(1, c);
    usage += "\n";
  }
  return usage +
         "Line settings are printed whenever they change, e.g. \"line: 9600 8N2 flow=none\".\n"
         "SIGINT and SIGTERM end it: image saved as asked, link removed.\n";
}

bool ParseSimOptions(int argc, char** argv, SimOptions& options, std::string& error) {
  // Built once, on the first call. The name pointers stay valid because Options lives as long as
  // the program.
  static const std::vector<option> LongOptions = [] {
    std::vector<option> table;
    for (std::size_t i = 0; i < Options.size(); ++i) {
      table.push_back({Options[i].name.data(),
                       Options[i].value.empty() ? no_argument : required_argument, nullptr,
                       FirstCode + static_cast<int>(i)});
    }
    // getopt_long finds the end of the table by this all-zero entry.
    table.push_back({nullptr, 0, nullptr, 0});
    return table;
  }();
  Given given;
  // Silences getopt's own messages, as the caller prints error. Resetting optind lets a further
  // call start again at the first argument.
  opterr = 0;
  optind = 1;
  for (int code; (code = getopt_long(argc, argv, "", LongOptions.data(), nullptr)) != -1;) {
    const std::size_t index = static_cast<std::size_t>(code - FirstCode);
    // getopt reports an unknown option or a missing value as '?', which lies below FirstCode. The
    // index has then wrapped to a huge number, so it must not be used before this test.
    if (code < FirstCode || index >= Options.size()) {
      error = std::string("unknown option or missing value: ") + argv[optind - 1];
      return false;
    }
    const OptionSpec& entry = Options[index];
    if (!entry.apply(optarg, options, given)) {
      error = "--" + std::string(entry.name) + " " + std::string(entry.problem);
      return false;
    }
  }
  // getopt leaves words that belong to no option from optind on, and the simulator takes none.
  if (optind < argc) {
    error = std::string("unexpected argument: ") + argv[optind];
    return false;
  }
  // The first rule that holds is the one reported, so their order decides the message when several
  // are broken.
  for (const Rule& rule : Rules) {
    if (rule.broken(options, given)) {
      error = rule.error;
      return false;
    }
  }
  // Has to follow the rules: with savePath filled earlier, --write-back would look as if --save
  // had been given too.
  if (options.writeBack) options.savePath = options.imagePath;
  return true;
}

}  // namespace kanalkit::sim

#include "sim_options.h"

#include <getopt.h>

#include <charconv>
#include <cstring>

namespace kanalkit::sim {

namespace {

enum OptionCode {
  OptImage = 1000,
  OptSave,
  OptLatency,
  OptSplit,
  OptBaudPace,
  OptSilentFrom,
  OptOneByte,
  OptThreeBytes,
  OptHangupAt,
  OptStrayAfter,
  OptStrayMs,
  OptLateTail,
  OptLatencyFrom,
  OptNoiseAfter,
  OptLog,
  OptFrameTimes,
  OptLinkDir,
  OptLinkName,
  OptReadyFile,
  OptHelp,
};

bool ParseNumber(const char* text, long lowest, long highest, long& value) {
  const char* end = text + std::strlen(text);
  const auto [ptr, ec] = std::from_chars(text, end, value);
  return ec == std::errc() && ptr == end && ptr != text && value >= lowest && value <= highest;
}

// "N:MS" (and ":HEX" when hex is given): a frame number, milliseconds and noise bytes.
bool ParseFrameTime(const char* text, long& frame, int& ms, std::string* hex) {
  const std::string value = text;
  const std::size_t first = value.find(':');
  const std::size_t second =
      hex != nullptr && first != std::string::npos ? value.find(':', first + 1) : std::string::npos;
  if (first == std::string::npos || (hex != nullptr && second == std::string::npos)) return false;
  long number = 0;
  const std::string msText =
      value.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  if (!ParseNumber(value.substr(0, first).c_str(), 1, 1L << 40, frame) ||
      !ParseNumber(msText.c_str(), 0, 60000, number)) {
    return false;
  }
  ms = static_cast<int>(number);
  if (hex == nullptr) return true;
  const std::string digits = value.substr(second + 1);
  if (digits.empty() || digits.size() % 2 != 0 || digits.size() > 32) return false;
  hex->clear();
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    unsigned byte = 0;
    const auto [ptr, ec] = std::from_chars(digits.data() + i, digits.data() + i + 2, byte, 16);
    if (ec != std::errc() || ptr != digits.data() + i + 2) return false;
    *hex += static_cast<char>(byte);
  }
  return true;
}

}  // namespace

std::string SimUsage() {
  return "Usage: kanalkit-radio-sim [options]\n"
         "Serves the FT-857D's CAT EEPROM commands (read 0xBB, write 0xBC) on a pseudo-terminal.\n"
         "  --image FILE       memory image of 65536 bytes to load (missing: all zero); saved on "
         "exit\n"
         "  --save FILE        save the image here on exit instead\n"
         "  --latency-ms N     wait N ms before each answer; frames that arrive meanwhile are\n"
         "                     answered in turn\n"
         "  --latency-from N:MS\n"
         "                     frames N and later (counted from 1) are answered after MS ms\n"
         "  --split-ms N       send the second byte of each read answer N ms after the first\n"
         "  --baud-pace        take frames and send answers at the line speed the port is set\n"
         "                     to: one byte per character time (11 bits at 8N2)\n"
         "  --silent-from N    frames N and later (counted from 1) are neither answered nor "
         "carried out\n"
         "  --one-byte         read answers carry only the byte at the address\n"
         "  --three-bytes      read answers carry the bytes at A, A+1 and A+2\n"
         "  --hangup-at N      when frame N arrives, close the device and remove the link (cable\n"
         "                     pulled); runs on until SIGINT or SIGTERM\n"
         "  --stray-byte-after N\n"
         "                     one stray byte (EE) after the answer to frame N (counted from 1)\n"
         "  --stray-ms MS      the stray byte MS ms after that answer's last byte (default 0)\n"
         "  --late-tail-ms MS  a late third byte (the byte at A+2) MS ms after every read answer\n"
         "  --noise-after N:MS:HEX\n"
         "                     the bytes HEX (e.g. 0000, up to 16) MS ms after frame N arrived\n"
         "  --log FILE         one line per frame: index, bytes, what was done\n"
         "  --frame-times FILE one line per frame: index, seconds on the monotonic clock\n"
         "                     (6 decimals) when it arrived, bytes\n"
         "  --link-dir DIR     create the link DIR/NAME to the device\n"
         "  --link-name NAME   name of that link (default com1)\n"
         "  --ready-file FILE  written once the device can be opened: lines pid=, slave=, link=\n"
         "  --help             this text\n"
         "Line settings are printed whenever they change, e.g. \"line: 9600 8N2 flow=none\".\n"
         "SIGINT and SIGTERM end it: image saved, link removed.\n";
}

bool ParseSimOptions(int argc, char** argv, SimOptions& options, std::string& error) {
  static const option LongOptions[] = {
      {"image", required_argument, nullptr, OptImage},
      {"save", required_argument, nullptr, OptSave},
      {"latency-ms", required_argument, nullptr, OptLatency},
      {"split-ms", required_argument, nullptr, OptSplit},
      {"baud-pace", no_argument, nullptr, OptBaudPace},
      {"silent-from", required_argument, nullptr, OptSilentFrom},
      {"one-byte", no_argument, nullptr, OptOneByte},
      {"three-bytes", no_argument, nullptr, OptThreeBytes},
      {"hangup-at", required_argument, nullptr, OptHangupAt},
      {"stray-byte-after", required_argument, nullptr, OptStrayAfter},
      {"stray-ms", required_argument, nullptr, OptStrayMs},
      {"late-tail-ms", required_argument, nullptr, OptLateTail},
      {"latency-from", required_argument, nullptr, OptLatencyFrom},
      {"noise-after", required_argument, nullptr, OptNoiseAfter},
      {"log", required_argument, nullptr, OptLog},
      {"frame-times", required_argument, nullptr, OptFrameTimes},
      {"link-dir", required_argument, nullptr, OptLinkDir},
      {"link-name", required_argument, nullptr, OptLinkName},
      {"ready-file", required_argument, nullptr, OptReadyFile},
      {"help", no_argument, nullptr, OptHelp},
      {nullptr, 0, nullptr, 0},
  };
  bool oneByte = false;
  bool threeBytes = false;
  bool linkNameGiven = false;
  bool strayMsGiven = false;
  opterr = 0;
  optind = 1;
  for (;;) {
    const int code = getopt_long(argc, argv, "", LongOptions, nullptr);
    if (code == -1) break;
    long number = 0;
    switch (code) {
      case OptImage:
        options.imagePath = optarg;
        break;
      case OptSave:
        options.savePath = optarg;
        break;
      case OptLatency:
        if (!ParseNumber(optarg, 0, 60000, number)) {
          error = "--latency-ms needs a number of 0 to 60000";
          return false;
        }
        options.latencyMs = static_cast<int>(number);
        break;
      case OptSplit:
        if (!ParseNumber(optarg, 1, 60000, number)) {
          error = "--split-ms needs a number of 1 to 60000";
          return false;
        }
        options.splitMs = static_cast<int>(number);
        break;
      case OptBaudPace:
        options.baudPace = true;
        break;
      case OptSilentFrom:
      case OptHangupAt:
      case OptStrayAfter: {
        const char* name = code == OptSilentFrom ? "--silent-from"
                           : code == OptHangupAt ? "--hangup-at"
                                                 : "--stray-byte-after";
        if (!ParseNumber(optarg, 1, 1L << 40, number)) {
          error = std::string(name) + " needs a frame number of 1 or more";
          return false;
        }
        (code == OptSilentFrom ? options.silentFrom
         : code == OptHangupAt ? options.hangupAt
                               : options.strayAfter) = number;
        break;
      }
      case OptStrayMs:
      case OptLateTail:
        if (!ParseNumber(optarg, 0, 60000, number)) {
          error = std::string(code == OptStrayMs ? "--stray-ms" : "--late-tail-ms") +
                  " needs a number of 0 to 60000";
          return false;
        }
        if (code == OptStrayMs) {
          options.strayMs = static_cast<int>(number);
          strayMsGiven = true;
        } else {
          options.lateTailMs = static_cast<int>(number);
        }
        break;
      case OptLatencyFrom:
        if (!ParseFrameTime(optarg, options.latencyFrom, options.laterLatencyMs, nullptr)) {
          error = "--latency-from needs N:MS, a frame number of 1 or more and 0 to 60000 ms";
          return false;
        }
        break;
      case OptNoiseAfter:
        if (!ParseFrameTime(optarg, options.noiseAfter, options.noiseMs, &options.noise)) {
          error = "--noise-after needs N:MS:HEX, a frame number, 0 to 60000 ms and 1 to 16 bytes";
          return false;
        }
        break;
      case OptOneByte:
        oneByte = true;
        options.readAnswer = ReadAnswer::OneByte;
        break;
      case OptThreeBytes:
        threeBytes = true;
        options.readAnswer = ReadAnswer::ThreeBytes;
        break;
      case OptLog:
        options.logPath = optarg;
        break;
      case OptFrameTimes:
        options.frameTimesPath = optarg;
        break;
      case OptLinkDir:
        options.linkDir = optarg;
        break;
      case OptLinkName:
        options.linkName = optarg;
        linkNameGiven = true;
        break;
      case OptReadyFile:
        options.readyFile = optarg;
        break;
      case OptHelp:
        options.help = true;
        break;
      default:
        error = std::string("unknown option or missing value: ") + argv[optind - 1];
        return false;
    }
  }
  if (optind < argc) {
    error = std::string("unexpected argument: ") + argv[optind];
    return false;
  }
  if (oneByte && threeBytes) {
    error = "--one-byte and --three-bytes exclude each other";
    return false;
  }
  if (options.linkName.empty() || options.linkName.find('/') != std::string::npos ||
      options.linkName == "." || options.linkName == "..") {
    error = "--link-name must be a plain file name";
    return false;
  }
  if (options.lateTailMs >= 0 && (oneByte || threeBytes)) {
    error = "--late-tail-ms goes with two-byte read answers only";
    return false;
  }
  if (strayMsGiven && options.strayAfter == 0) {
    error = "--stray-ms needs --stray-byte-after";
    return false;
  }
  if (linkNameGiven && options.linkDir.empty()) {
    error = "--link-name needs --link-dir";
    return false;
  }
  if (options.savePath.empty()) options.savePath = options.imagePath;
  return true;
}

}  // namespace kanalkit::sim

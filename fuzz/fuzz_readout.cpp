// A whole readout, chosen in the menu as the user does, on a faulty line: the radio's answer time
// changes from a chosen frame on, a burst of one to three noise bytes comes at a chosen time
// after a chosen frame, and one answer may carry a bit error. The input gives the mode, the faults
// and the radio's memory (its map and the records of the channels in use).
//
// The checker, written apart from the readout: it takes each channel straight from the radio's
// memory at the addresses it works out itself (map bit, 28 record bytes) and composes the row
// with the table code. The readout must end with exit code 0, exactly that table and a record
// file of exactly the radio's bytes, or with message 798, exit code 1, no record file and a
// table that is its header and first rows, each whole.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fault_radio.h"
#include "fuzz_support.h"
#include "shell/menus.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "table/table_format.h"

namespace {

using namespace kanalkit;

using Image = std::array<std::uint8_t, 65536>;

// Where the radio keeps the map and the records, worked out here on its own.
constexpr int MapStoredAt = 0x050F;      // map byte 0; channel n is bit (n-1) % 8 of byte (n-1) / 8
constexpr int RecordsStoredAt = 0x0545;  // channel 1's record byte 0; 28 bytes a channel
constexpr int Channels = 210;

bool InUse(const Image& image, int n) {
  return (image[static_cast<std::size_t>(MapStoredAt + (n - 1) / 8)] >> ((n - 1) % 8) & 1) != 0;
}

std::size_t RecordAt(int n) { return static_cast<std::size_t>(RecordsStoredAt + 28 * (n - 1)); }

// The table a readout of this radio writes, line by line with CR LF.
std::vector<std::string> ExpectedLines(const Image& image) {
  std::vector<std::string> lines = {std::string(TableHeader) + "\r\n"};
  for (int n = 1; n <= Channels; ++n) {
    if (!InUse(image, n)) {
      lines.push_back(ComposeChannelRow(n, nullptr) + "\r\n");
      continue;
    }
    ChannelRecord record{};
    for (std::size_t k = 0; k < record.size(); ++k) record[k] = image[RecordAt(n) + k];
    const Channel channel = DecodeChannelRecord(record);
    lines.push_back(ComposeChannelRow(n, &channel) + "\r\n");
  }
  return lines;
}

// Other data everywhere, the same for every input so that findings reproduce.
const Image& BaseImage() {
  static const Image image = [] {
    Image bytes{};
    std::uint32_t x = 4711;
    for (std::uint8_t& byte : bytes) {
      x = x * 1664525u + 1013904223u;
      byte = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
  }();
  return image;
}

// The input, byte by byte (missing bytes count as zero):
//   0: bit 0 fast mode, bits 1-6 the radio's latency in ms, bit 7 the answer time changes
//   1: from which frame (spread over the frames of a fault-free run);  2: the new latency in ms
//   3, 4: the frame the noise follows;  5: how many ms after it;  6: 1 to 3 noise bytes
//   7-9: their values;  10, 11: the frame whose answer gets a bit error (spread over the
//   frames);  12: which bit of which answer bytes (ChooseBitError; 0: none)
//   13-39: the 27 map bytes;  40 on: the records of the channels in use, 28 bytes each in
//   channel order
constexpr std::size_t HeaderLength = 13;
constexpr std::size_t MapLength = 27;

struct Run {
  bool fast = false;
  fuzz::LineFaults faults;
  Image image;
};

Run Choose(const std::uint8_t* data, std::size_t size) {
  const auto byte = [&](std::size_t i) -> long { return i < size ? data[i] : 0; };
  Run run;
  run.image = BaseImage();
  for (std::size_t q = 0; q < MapLength; ++q) {
    run.image[static_cast<std::size_t>(MapStoredAt) + q] =
        static_cast<std::uint8_t>(byte(HeaderLength + q));
  }
  int inUse = 0;
  std::size_t next = HeaderLength + MapLength;
  for (int n = 1; n <= Channels; ++n) {
    if (!InUse(run.image, n)) continue;
    ++inUse;
    for (std::size_t k = 0; k < 28 && next < size; ++k) run.image[RecordAt(n) + k] = data[next++];
  }
  run.fast = (byte(0) & 1) != 0;
  const long frames = run.fast ? 16 + 16L * inUse : 27 + 28L * inUse;
  fuzz::LineFaults& f = run.faults;
  f.latencyMs = static_cast<int>(byte(0) >> 1 & 63);
  if ((byte(0) & 0x80) != 0) {
    f.slowerFrom = 1 + byte(1) * frames / 256;
    f.slowerMs = static_cast<int>(byte(2));
  }
  f.noise.afterFrame = 1 + (byte(3) | byte(4) << 8) * frames / 65536;
  f.noise.atMs = static_cast<int>(byte(5));
  const std::size_t count = 1 + static_cast<std::size_t>(byte(6) % 3);
  for (std::size_t i = 0; i < count; ++i)
    f.noise.bytes.push_back(static_cast<std::uint8_t>(byte(7 + i)));
  f.bitError =
      fuzz::ChooseBitError(static_cast<std::uint8_t>(byte(12)), static_cast<std::uint8_t>(byte(10)),
                           static_cast<std::uint8_t>(byte(11)), frames);
  return run;
}

std::string Describe(const Run& run) {
  const fuzz::LineFaults& f = run.faults;
  std::string text = std::string(run.fast ? "fast" : "normal") + " mode, latency " +
                     std::to_string(f.latencyMs) + " ms";
  if (f.slowerFrom > 0) {
    text += ", " + std::to_string(f.slowerMs) + " ms from frame " + std::to_string(f.slowerFrom);
  }
  text += ", " + std::to_string(f.noise.bytes.size()) + " noise bytes " +
          std::to_string(f.noise.atMs) + " ms after frame " + std::to_string(f.noise.afterFrame);
  return text + fuzz::DescribeBitError(f.bitError);
}

// The record file a finished readout leaves beside its table, read here on its own from its
// documented layout: the map at byte 28, then 210 records of 28 bytes from byte 55, all zero
// for a channel the map marks empty. It must hold exactly the radio's bytes.
void CheckRecordFile(const Image& image, const std::string& what) {
  const std::string file = fakes::ReadFile("KANALKIT.MEM");
  fuzz::Require(file.size() == 5939, "a finished readout left no whole record file", what);
  const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(file[i]); };
  for (std::size_t q = 0; q < MapLength; ++q) {
    fuzz::Require(at(28 + q) == image[static_cast<std::size_t>(MapStoredAt) + q],
                  "the record file's map is not the radio's",
                  "map byte " + std::to_string(q) + "; " + what);
  }
  for (int n = 1; n <= Channels; ++n) {
    for (std::size_t k = 0; k < 28; ++k) {
      const std::uint8_t want = InUse(image, n) ? image[RecordAt(n) + k] : 0;
      fuzz::Require(at(55 + 28 * static_cast<std::size_t>(n - 1) + k) == want,
                    "the record file holds a record byte the radio does not",
                    "channel " + std::to_string(n) + " byte " + std::to_string(k) + "; " + what);
    }
  }
}

// The table file split after each CR LF; a rest without one is the last element.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    const std::size_t stop = end == std::string::npos ? text.size() : end + 2;
    lines.push_back(text.substr(start, stop - start));
    start = stop;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::EnterFolderWithSettings();
  // A table of the run before would be kept aside as a backup: each run starts without one.
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    if (entry.path().filename().string() != SettingsFileName) {
      std::error_code ec;
      std::filesystem::remove_all(entry.path(), ec);
    }
  }

  const Run run = Choose(data, size);
  const std::string what = Describe(run);
  fakes::FakeClock clock;
  fuzz::FaultyRadio radio(clock, run.faults);
  radio.memory = run.image;
  fuzz::QuietWindow window;
  fakes::FakeProcess process;
  int code = -1;
  {
    Program program(Platform{&window, &clock, &radio, &process, nullptr}, ProgramOptions{run.fast});
    program.settings().portChosen = program.settings().speedChosen = true;
    program.settings().speed = CatSpeed::Baud9600;
    const std::optional<ProgramEnd> end = program.OnMenuChoice(fuzz::MenuSlotOf(MenuAction::Read));
    fuzz::Require(end.has_value(), "the readout did not end the program", what);
    code = program.RunEnd(*end);
  }
  bool stopped = false;
  for (const std::string& message : window.messages) {
    if (message.rfind("798 Kein Empfang an ", 0) == 0) {
      stopped = true;
    } else if (message.rfind("Fertig: ", 0) != 0) {
      fuzz::Violation("a box neither says what was read nor 798", message + "; " + what);
    }
  }
  fuzz::Require(code == (stopped ? ExitIncomplete : ExitDone),
                "the exit code does not say how the readout ended",
                std::to_string(code) + "; " + what);

  const std::vector<std::string> expected = ExpectedLines(run.image);
  const std::vector<std::string> lines = LinesOf(fakes::ReadFile("KANALKIT.CSV"));
  if (!stopped) {
    fuzz::Require(lines == expected, "a finished readout wrote another table than the radio's",
                  what);
    CheckRecordFile(run.image, what);
    return 0;
  }
  // A record file is a whole backup or none.
  fuzz::Require(!std::filesystem::exists("KANALKIT.MEM"), "after 798 a record file was left", what);
  fuzz::Require(!lines.empty() && lines.size() <= expected.size(),
                "after 798 the table is not the header and a part of the rows", what);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    fuzz::Require(lines[i] == expected[i], "after 798 a row is not the radio's",
                  "line " + std::to_string(i + 1) + ": " + lines[i] + "; " + what);
  }
  return 0;
}

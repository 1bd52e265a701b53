// A whole upload of an arbitrary table, chosen in the menu as the user does, in the normal and
// in the fast mode: the input is the table file the dialog returns, and the radio checks every
// frame (frame_checker.h). The upload must end with status 0 or 1, leave no row half sent,
// write nothing the checker refuses, leave the channels as sending each row on its own in order
// would (frame_checker.h), and both modes must leave the same memory image.
//
// Then the same table once more, with faults on the line that the input's first bytes choose
// (the upload never interprets a table's first line): stray bytes at chosen moments after
// chosen frames, a late third byte after read answers, a bit error in one answer, the radio's
// latency, the mode. Whatever
// the program does about them, the radio must end up as the fault-free run left it after some
// of its writes (all of them unless the program reported the failure).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fault_radio.h"
#include "frame_checker.h"
#include "fuzz_support.h"
#include "shell/menus.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "table/table_reading.h"

namespace {

using namespace kanalkit;

using Image = std::array<std::uint8_t, 65536>;

// A radio full of other data, the same for every input so that findings reproduce. Channels 1
// to 30 hold 145.001 to 145.030 MHz (record bytes 12 to 15, stored from 1361 on), so that rows
// can keep a frequency the radio holds. The used and the filled map (1295 and 1322) are as
// random: channel 4 and 14 are in use and filled (14 with a tone flag set), 2 and 3 neither,
// 5 filled but not in use, 7 in use but not filled.
const Image& StartImage() {
  static const Image image = [] {
    Image bytes{};
    std::uint32_t x = 857;
    for (std::uint8_t& byte : bytes) {
      x = x * 1664525u + 1013904223u;
      byte = static_cast<std::uint8_t>(x >> 24);
    }
    for (int n = 1; n <= 30; ++n) {
      const std::uint32_t f = 14500000u + 100u * static_cast<std::uint32_t>(n);
      for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(1361 + 28 * (n - 1) + i)] =
            static_cast<std::uint8_t>(f >> (24 - 8 * i));
    }
    // Channels 209 and 210 in slots never filled: marking them filled writes the filled map's
    // last byte, as the second of a pair (filled map byte 26 at 1348, channel 1's record after).
    bytes[1348] &= 0xFC;
    return bytes;
  }();
  return image;
}

struct Ending {
  int code = -1;
  bool noAnswer = false;  // the 798 box
  bool refused = false;   // the box of rows not sent
};

// Chooses the table in the menu and runs the upload to its end on the given radio.
Ending RunUpload(SerialDevice& radio, fakes::FakeClock& clock, bool fast) {
  fuzz::QuietWindow window;
  fakes::FakeProcess process;
  window.fileToSelect = (std::filesystem::current_path() / "FT_FUZZ.CSV").string();
  Program program(Platform{&window, &clock, &radio, &process, nullptr}, ProgramOptions{fast});
  program.settings().portChosen = program.settings().speedChosen = true;
  program.settings().speed = CatSpeed::Baud9600;
  Ending ending;
  const std::optional<ProgramEnd> end = program.OnMenuChoice(fuzz::MenuSlotOf(MenuAction::Send));
  fuzz::Require(end.has_value(), "the upload did not end the program");
  ending.code = program.RunEnd(*end);
  for (const std::string& message : window.messages) {
    if (message.rfind("798", 0) == 0) ending.noAnswer = true;
    if (message.find(" der Tabelle nicht gesendet:") != std::string::npos) ending.refused = true;
  }
  fuzz::Require(ending.code == ExitDone || ending.code == ExitIncomplete,
                "the upload did not end with 0 or 1", std::to_string(ending.code));
  fuzz::Require((ending.code == ExitIncomplete) == (ending.refused || ending.noAnswer),
                "the exit code does not say what went wrong");
  return ending;
}

// The rows the upload sends, as its reader plans them, in order.
std::vector<fuzz::TableRow> SentRows() {
  std::vector<fuzz::TableRow> rows;
  InputFile file;
  if (!file.Open("FT_FUZZ.CSV")) return rows;
  TableReading reading(file);
  std::string line;
  if (!reading.ReadFirstLine(line)) return rows;
  RowPlan plan;
  while (reading.Next(line, plan)) {
    if (plan.action == RowAction::Write || plan.action == RowAction::Clear)
      rows.push_back({plan.channel, plan.action == RowAction::Clear, plan.image});
  }
  return rows;
}

// One fault-free upload in the given mode, every frame checked; its radio afterwards.
std::unique_ptr<fuzz::FrameCheckingRadio> Upload(bool fast,
                                                 const std::vector<fuzz::TableRow>& rows) {
  fakes::FakeClock clock;
  auto radio = std::make_unique<fuzz::FrameCheckingRadio>(clock);
  radio->memory = StartImage();
  radio->StartRun(fast);
  radio->ExpectRows(rows);
  const Ending ending = RunUpload(*radio, clock, fast);
  fuzz::Require(!ending.noAnswer, "a radio that always answers timed out");
  radio->FinishRun();
  if (const int a = fuzz::FirstChangeOutsideChannelMemory(StartImage(), radio->memory); a >= 0) {
    fuzz::Violation("a byte outside channel memory changed", std::to_string(a));
  }
  fuzz::CheckChannelsAfterRows(StartImage(), rows, radio->memory);
  return radio;
}

// The faults of the run on a faulty line, from the input's first eight bytes (missing ones
// count as zero), with frame numbers spread over the frames the fault-free run sent:
//   0: bit 0 fast mode, bits 1-5 latency in ms, bit 6 late third bytes, bit 7 a second stray
//   1, 2: the first stray byte's frame;  3: its time after that frame, in ms
//   4: the second stray's frame, after the first's;  5: its time
//   6: how late the third byte comes, in ms;  7: the first read that gets one
//   8, 9: the frame whose answer gets a bit error;  10: which bit of which answer bytes
//   (ChooseBitError: bits 3-4 zero, as in the usual header's "d", is none)
struct FaultChoice {
  bool fast = false;
  fuzz::LineFaults faults;
};

FaultChoice ChooseFaults(const std::uint8_t* data, std::size_t size, long normalFrames,
                         long fastFrames) {
  const auto byte = [&](std::size_t i) -> long { return i < size ? data[i] : 0; };
  FaultChoice choice;
  choice.fast = (byte(0) & 1) != 0;
  const long frames = choice.fast ? fastFrames : normalFrames;
  choice.faults.latencyMs = static_cast<int>(byte(0) >> 1 & 31);
  // KANALKIT_FUZZ_SLOW_RADIO=N fuzzes with latencies of 0 to N ms instead of 0 to 31: radios
  // slower than the fast mode's guard and the normal mode's pause.
  static const int slowRadioMs = [] {
    const char* value = std::getenv("KANALKIT_FUZZ_SLOW_RADIO");
    return value != nullptr ? std::atoi(value) : 0;
  }();
  if (slowRadioMs > 0) choice.faults.latencyMs = choice.faults.latencyMs * slowRadioMs / 31;
  fuzz::LineFaults::Stray& first = choice.faults.strays[0];
  first.afterFrame = 1 + (byte(1) | byte(2) << 8) * frames / 65536;
  first.atMs = static_cast<int>(byte(3));
  if ((byte(0) & 0x80) != 0) {
    choice.faults.strays[1] = {first.afterFrame + byte(4), static_cast<int>(byte(5))};
  }
  if ((byte(0) & 0x40) != 0) {
    choice.faults.lateTailMs = static_cast<int>(byte(6));
    choice.faults.lateTailFrom = 1 + byte(7) * frames / 256;
  }
  choice.faults.bitError =
      fuzz::ChooseBitError(static_cast<std::uint8_t>(byte(10)), static_cast<std::uint8_t>(byte(8)),
                           static_cast<std::uint8_t>(byte(9)), frames);
  return choice;
}

std::string Describe(const FaultChoice& choice) {
  const fuzz::LineFaults& f = choice.faults;
  std::string text = std::string(choice.fast ? "fast" : "normal") + " mode, latency " +
                     std::to_string(f.latencyMs) + " ms";
  for (const fuzz::LineFaults::Stray& stray : f.strays) {
    if (stray.afterFrame > 0) {
      text += ", stray byte " + std::to_string(stray.atMs) + " ms after frame " +
              std::to_string(stray.afterFrame);
    }
  }
  if (f.lateTailFrom > 0) {
    text += ", third byte " + std::to_string(f.lateTailMs) + " ms after the answers from frame " +
            std::to_string(f.lateTailFrom);
  }
  return text + fuzz::DescribeBitError(f.bitError);
}

void UploadWithFaults(const std::uint8_t* data, std::size_t size,
                      const fuzz::FrameCheckingRadio& normal,
                      const fuzz::FrameCheckingRadio& fast) {
  if (normal.frames.empty()) return;
  const FaultChoice choice = ChooseFaults(data, size, static_cast<long>(normal.frames.size()),
                                          static_cast<long>(fast.frames.size()));
  const fuzz::FrameCheckingRadio& faultFree = choice.fast ? fast : normal;
  fakes::FakeClock clock;
  auto radio = std::make_unique<fuzz::FaultyRadio>(clock, choice.faults);
  radio->memory = StartImage();
  const Ending ending = RunUpload(*radio, clock, choice.fast);
  fuzz::CheckFaultedImage(StartImage(), faultFree.frames, radio->memory, !ending.noAnswer,
                          Describe(choice));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::EnterFolderWithSettings();
  fuzz::WriteInput("FT_FUZZ.CSV", data, size);
  const std::vector<fuzz::TableRow> rows = SentRows();
  const auto normal = Upload(false, rows);
  const auto fast = Upload(true, rows);
  fuzz::Require(normal->memory == fast->memory, "the two modes leave different images");
  UploadWithFaults(data, size, *normal, *fast);
  return 0;
}

// What the send's reads cost and its saved writes pay back, on a real channel memory (the US
// image in tests/data/real-memory: 189 channels in use) through kanalkit-radio-sim: the table a
// readout makes of it sent back unchanged, and with every name changed, once with every row
// written whole (--write-all, the send before) and once keeping what the rows do not carry.
// Exchanges and wall time of each, in the normal and the fast mode; the simulator starts from
// the image afresh for every send. Takes about twenty minutes.
//   round_trip_bench IMAGE [latency-ms=2] [speed=38400] [modes=normal,fast]
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench_support.h"
#include "shell/prepare_link.h"
#include "transfer/readout.h"
#include "transfer/table_files.h"
#include "transfer/upload.h"

using namespace kanalkit;

namespace {

class QuietView : public TransferView {
 public:
  void WriteLine(std::string_view) override {}
  void SetStatus(std::string_view) override {}
  std::optional<int> TakeKey() override { return std::nullopt; }
};

struct Run {
  long exchanges = 0;
  double wall = 0;
  TransferOutcome outcome;
};

// Every name of a channel in use ends in "X" instead of its eighth character.
std::string RenameAll(const std::string& table) {
  std::istringstream in(table);
  std::string line, out;
  bool header = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t field = 0, at = 0;
    for (std::size_t i = 0; i < line.size() && field < 7; ++i) {
      if (line[i] == ';' && ++field == 7) at = i + 1;
    }
    if (!header && field == 7 && line.size() >= at + 8 && line.substr(8, 3) != "   ")
      line[at + 7] = 'X';
    header = false;
    out += line + "\r\n";
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: round_trip_bench IMAGE [latency-ms] [speed] [modes]\n");
    return 2;
  }
  // The simulator runs in a folder of its own: a relative path would give it an empty radio.
  const std::string image = std::filesystem::absolute(argv[1]).string();
  const int latency = argc > 2 ? std::atoi(argv[2]) : 2;
  const char* speed = argc > 3 ? argv[3] : "38400";
  const std::string modes = argc > 4 ? argv[4] : "normal,fast";
  bench::NullWindow window;
  SystemClock clock;
  QtSerialDevice serial;
  QuietView view;
  const PortSettings port{ComPort(1),
                          CatSpeedOf(std::string_view(speed)).value_or(CatSpeed::Baud38400)};

  // The table: a fast readout of the image. The simulator's folder is the working folder
  // while it runs (the port's link is there), so the tables are kept here by full path.
  const std::filesystem::path here = std::filesystem::current_path();
  const std::string sameTable = (here / "FT_SAME.CSV").string();
  const std::string namesTable = (here / "FT_NAMES.CSV").string();
  // The simulator saves its memory on exit: never into the image.
  const std::string after = (here / "round-trip-after.img").string();
  std::string same;
  {
    bench::Simulator sim(
        {"--image", image, "--save", after, "--latency-ms", std::to_string(latency)});
    CatLink link(serial, clock, nullptr);
    link.SetFast(true);
    if (PrepareLink(link, window, port, [] {}).status != OpenStatus::Ok) return 1;
    TableFile table;
    if (!table.Create()) return 1;
    if (ReadAllChannels(link, table, view).end != TransferEnd::Done) return 1;
    (void)table.Close(true);
    link.Close();
    std::ifstream in("KANALKIT.CSV", std::ios::binary);
    same.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::ofstream(sameTable, std::ios::binary) << same;
  std::ofstream(namesTable, std::ios::binary) << RenameAll(same);

  const auto send = [&](bool fast, const char* table, SendRule rule) {
    bench::Simulator sim(
        {"--image", image, "--save", after, "--latency-ms", std::to_string(latency)});
    CatLink link(serial, clock, nullptr);
    link.SetFast(fast);
    Run run;
    if (PrepareLink(link, window, port, [] {}).status != OpenStatus::Ok) {
      std::fprintf(stderr, "the port did not open\n");
      std::exit(1);
    }
    InputFile source;
    if (!OpenTableSource(table, source)) std::exit(1);
    const long before = link.ExchangeCount();
    const double wall0 = bench::Now();
    run.outcome = SendAllChannels(link, source, SurveyTableFile(table), view, rule);
    run.wall = bench::Now() - wall0;
    run.exchanges = link.ExchangeCount() - before;
    link.Close();
    if (run.outcome.end != TransferEnd::Done) {
      std::fprintf(stderr, "the send of %s did not finish: %d\n", table,
                   static_cast<int>(run.outcome.end));
      std::exit(1);
    }
    return run;
  };
  std::printf("%-7s %-10s %-10s %9s %8s %6s  %s\n", "mode", "table", "send", "exchanges", "wall s",
              "ratio", "written/unchanged/cleared");
  std::fflush(stdout);
  for (bool fast : {false, true}) {
    if (modes.find(fast ? "fast" : "normal") == std::string::npos) continue;
    const Run today = send(fast, sameTable.c_str(), SendRule::WriteEveryRow);
    for (const std::string& table : {sameTable, namesTable}) {
      for (SendRule rule : {SendRule::WriteEveryRow, SendRule::KeepUncarried}) {
        const Run run = rule == SendRule::WriteEveryRow && table == sameTable
                            ? today
                            : send(fast, table.c_str(), rule);
        std::printf("%-7s %-10s %-10s %9ld %8.1f %6.2f  %d/%d/%d\n", fast ? "fast" : "normal",
                    table == sameTable ? "unchanged" : "names",
                    rule == SendRule::WriteEveryRow ? "write-all" : "keep", run.exchanges, run.wall,
                    run.wall / today.wall, run.outcome.channelsWritten,
                    run.outcome.channelsUnchanged, run.outcome.channelsCleared);
        std::fflush(stdout);
      }
    }
  }
  return 0;
}

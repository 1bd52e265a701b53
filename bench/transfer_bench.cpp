// A full readout of a radio with all 210 channels in use (5907 exchanges) and an upload of 210
// complete rows (3150 exchanges) through kanalkit-radio-sim, with the program's own procedures:
// wall time beside the floor, CPU seconds and peak memory. Takes about nine minutes.
//   transfer_bench [latency-ms=2] [speed=38400]
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "bench_support.h"
#include "codec/record_encoding.h"
#include "link/cat_exchange.h"
#include "link/serial_port.h"
#include "readout/channel_readout.h"
#include "shell/program_state.h"
#include "shell/settings_file.h"
#include "upload/channel_upload.h"
#include "upload/table_reader.h"

using namespace kanalkit;

namespace {

// Every channel in use: FM simplex channels 12.5 kHz apart from 144 MHz, each named.
std::string FullTable() {
  std::string table = "m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\n";
  for (int n = 1; n <= ChannelCount; ++n) {
    char row[64];
    std::snprintf(row, sizeof row, "%c; ;%03d;FM ;%8d;        ;   ;KANAL%03d;*\r\n",
                  n > 200 ? 'P' : 'M', n, 14400000 + 1250 * n, n);
    table += row;
  }
  return table;
}

void WriteImage(const std::string& table, const std::string& path) {
  std::vector<std::uint8_t> image(65536, 0);
  StringSource source(table);
  LineReader reader(source);
  std::string line;
  reader.ReadLine(line);
  char separator = '\0';
  while (reader.ReadLine(line)) {
    RowFields fields = SplitTableLine(line, separator);
    int n = std::atoi(fields.field[2].c_str());
    ChannelRecord record = EncodeChannelRecord(fields);
    for (int i = 0; i < RecordLength; ++i) image[ChannelRecordAddress(n) + i + 1] = record[i];
    UsedLocation where = ChannelUsedLocation(n);
    image[where.address + 1] |= static_cast<std::uint8_t>(1 << where.bit);
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<long>(image.size()));
}

void Report(const char* what, long exchanges, double wall, double cpu, double perExchangeFloor,
            double fixedMs) {
  const double floor = (exchanges * perExchangeFloor + fixedMs) / 1000;
  std::printf("%s: %ld exchanges\n", what, exchanges);
  std::printf(
      "  wall time     %.1f s, floor %.1f s (%.0f ms per exchange + %.0f ms of fixed waits):"
      " %+.2f %% (target within 2 %%)\n",
      wall, floor, perExchangeFloor, fixedMs, 100 * (wall - floor) / floor);
  std::printf("  CPU           %.2f s, %.3f %% of one core (target < 2 %%)\n", cpu,
              100 * cpu / wall);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int latency = argc > 1 ? std::atoi(argv[1]) : 2;
  const char* speed = argc > 2 ? argv[2] : "38400";
  const std::string table = FullTable();
  const std::string imagePath =
      (std::filesystem::temp_directory_path() / "kanalkit-bench.img").string();
  WriteImage(table, imagePath);

  bench::Simulator sim({"--image", imagePath, "--latency-ms", std::to_string(latency)});
  std::ofstream("FT_BENCH.CSV", std::ios::binary) << table;
  bench::NullWindow window;
  window.fileToSelect = (sim.Dir() / "FT_BENCH.CSV").string();
  SystemClock clock;
  QtSerialDevice serial;
  bench::AbortOnEnd process;
  InstallPlatform({&window, &clock, &serial, &process});
  State().PortNumber = 1;
  State().CatSpeed = speed;
  State().PortChosen = State().SpeedChosen = true;
  // The pause and the answer overlap; an exchange cannot be shorter than either.
  const double perExchange = std::max(55.0, latency + bench::WireMs(std::atoi(speed)));
  const double prepareMs = 990 + 1980 + 550;

  double wall0 = bench::Now(), cpu0 = bench::CpuSeconds();
  long before = ExchangeCount();
  PrepareLink();
  ReadAllChannels();
  CloseTableFile();
  Report("readout", ExchangeCount() - before, bench::Now() - wall0, bench::CpuSeconds() - cpu0,
         perExchange, prepareMs);
  ClosePort();
  ResetPortState();

  wall0 = bench::Now(), cpu0 = bench::CpuSeconds();
  before = ExchangeCount();
  SendAllChannels();
  Report("upload", ExchangeCount() - before, bench::Now() - wall0, bench::CpuSeconds() - cpu0,
         perExchange, prepareMs);
  ClosePort();
  std::printf("peak memory     %.1f MB (target < 60 MB)\n", bench::PeakMegabytes());
  std::printf("(the end of the program, 990 + 550 ms, is not run here; text is not drawn)\n");
  std::filesystem::remove(imagePath);
  return 0;
}

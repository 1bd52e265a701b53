// A full readout of a radio with all 210 channels in use (5907 exchanges) and an upload of 210
// complete rows (3149 exchanges) through kanalkit-radio-sim, with the program's own procedures:
// wall time beside the floor, CPU seconds and peak memory. Takes about nine minutes.
//   transfer_bench [latency-ms=2] [speed=38400]
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "bench_support.h"
#include "shell/prepare_link.h"
#include "table/row_plan.h"
#include "text/bounded_line_reader.h"
#include "transfer/readout.h"
#include "transfer/table_files.h"
#include "transfer/upload.h"

using namespace kanalkit;

namespace {

// Every channel in use: FM simplex channels 12.5 kHz apart from 144 MHz, each named.
std::string FullTable() {
  std::string table = "m;s;MNr;Mod;Frequenz;Duplex  ;Mod;Name    ;n\r\n";
  for (int n = 1; n <= ChannelCount; ++n) {
    char row[64];
    // The frequency column counts in steps of 10 Hz: row 1 holds 14401250, which is 144.0125 MHz,
    // and row 210 holds 14662500, or 146.625 MHz. Channels 201 to 210 carry P instead of M but
    // keep the running number.
    std::snprintf(row, sizeof row, "%c; ;%03d;FM ;%8d;        ;   ;KANAL%03d;*\r\n",
                  n > 200 ? 'P' : 'M', n, 14400000 + 1250 * n, n);
    table += row;
  }
  return table;
}

// Each row goes through PlanRow, so the image holds the record bytes the program itself makes of
// the table. Everything but the records and the used bits stays zero.
void WriteImage(const std::string& table, const std::string& path) {
  std::vector<std::uint8_t> image(65536, 0);
  StringSource source(table);
  BoundedLineReader reader(source, TableLineLimit);
  std::string line;
  // The header line is read and dropped, so the loop starts at channel 1.
  reader.ReadLine(line);
  char separator = '\0';
  while (reader.ReadLine(line)) {
    const RowPlan plan = PlanRow(line, separator);
    const int n = plan.channel;
    const ChannelRecord& record = plan.image;
    for (int i = 0; i < RecordLength; ++i) {
      image[RecordByteAt(n, i).Value()] = record[static_cast<std::size_t>(i)];
    }
    // Several channels share one map byte, so the bit is ORed in; a plain assignment would erase
    // the neighbours set by earlier rows.
    image[UsedBitAt(n).Value()] |= static_cast<std::uint8_t>(1 << ChannelUsedLocation(n).bit);
  }
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // simulator is started on it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<long>(image.size()));
}

void Report(const char* what, long exchanges, double wall, double cpu, double perExchangeFloor,
            double fixedMs) {
  // The shortest time the run could take, in seconds: 5907 exchanges at 55 ms make 324.9 s, and
  // the fixed waits are added once.
  const double floor = (exchanges * perExchangeFloor + fixedMs) / 1000;
  std::printf("%s: %ld exchanges\n", what, exchanges);
  std::printf(
      "  wall time     %.1f s, floor %.1f s (%.0f ms per exchange + %.0f ms of fixed waits):"
      " %+.2f %% (target within 2 %%)\n",
      wall, floor, perExchangeFloor, fixedMs, 100 * (wall - floor) / floor);
  std::printf("  CPU           %.2f s, %.3f %% of one core (target < 2 %%)\n", cpu,
              100 * cpu / wall);
}

// Text and status go nowhere: the figures are those of the link and the procedures.
class QuietView : public TransferView {
 public:
  void WriteLine(std::string_view) override {}
  void SetStatus(std::string_view) override {}
  std::optional<int> TakeKey() override { return std::nullopt; }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int latency = argc > 1 ? std::atoi(argv[1]) : 2;
  const char* speed = argc > 2 ? argv[2] : "38400";
  const std::string table = FullTable();
  // A full path, because starting the simulator changes the working folder.
  const std::string imagePath =
      (std::filesystem::temp_directory_path() / "kanalkit-bench.img").string();
  WriteImage(table, imagePath);

  bench::Simulator sim({"--image", imagePath, "--latency-ms", std::to_string(latency)});
  // Written only after the simulator has started: the working folder is then its scratch folder,
  // and the upload opens the table by its bare name.
  std::ofstream("FT_BENCH.CSV", std::ios::binary) << table;
  bench::NullWindow window;
  SystemClock clock;
  QtSerialDevice serial;
  CatLink link(serial, clock, nullptr);
  QuietView view;
  const PortSettings port{ComPort(1),
                          CatSpeedOf(std::string_view(speed)).value_or(CatSpeed::Baud38400)};
  // The pause and the answer overlap; an exchange cannot be shorter than either.
  const double perExchange = std::max(55.0, latency + bench::WireMs(std::atoi(speed)));
  const double prepareMs =
      std::chrono::duration<double, std::milli>(ShowPortWait + CatTimings.SelectPortWait +
                                                2 * CatTimings.ClosePortWait)
          .count();

  // The clocks start before PrepareLink, so its waits fall inside the measured time; that is why
  // the floor includes prepareMs.
  double wall0 = bench::Now(), cpu0 = bench::CpuSeconds();
  long before = link.ExchangeCount();
  if (PrepareLink(link, window, port, [] {}).status != OpenStatus::Ok) return 1;
  TableFile tableFile;
  if (!tableFile.Create()) return 1;
  if (ReadAllChannels(link, tableFile, view).end != TransferEnd::Done) return 1;
  (void)tableFile.Close(true);
  // Taken before link.Close(), so closing the port counts neither here nor in the upload, whose
  // clocks restart below.
  Report("readout", link.ExchangeCount() - before, bench::Now() - wall0, bench::CpuSeconds() - cpu0,
         perExchange, prepareMs);
  link.Close();

  wall0 = bench::Now(), cpu0 = bench::CpuSeconds();
  // The counter belongs to the link, which both transfers share, so the upload needs its own
  // starting value.
  before = link.ExchangeCount();
  if (PrepareLink(link, window, port, [] {}).status != OpenStatus::Ok) return 1;
  InputFile source;
  if (!OpenTableSource("FT_BENCH.CSV", source)) return 1;
  if (SendAllChannels(link, source, SurveyTableFile("FT_BENCH.CSV"), view).end != TransferEnd::Done)
    return 1;
  Report("upload", link.ExchangeCount() - before, bench::Now() - wall0, bench::CpuSeconds() - cpu0,
         perExchange, prepareMs);
  link.Close();
  // One peak for the whole process, covering both transfers; the simulator's own process is not in
  // it.
  std::printf("peak memory     %.1f MB (target < 60 MB)\n", bench::PeakMegabytes());
  std::printf("(the end of the program is not run here; text is not drawn)\n");
  std::filesystem::remove(imagePath);
  return 0;
}

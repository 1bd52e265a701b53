// Mean duration and CPU cost of one CAT exchange through kanalkit-radio-sim.
//   exchange_bench [exchanges=300] [latency-ms=2] [speed=38400]
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "bench_support.h"
#include "link/cat_link.h"

using namespace kanalkit;

// The simulator has to come up before the link opens, as it provides the com1 that ComPort(1)
// refers to.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int count = argc > 1 ? std::atoi(argv[1]) : 300;
  const int latency = argc > 2 ? std::atoi(argv[2]) : 2;
  const char* speed = argc > 3 ? argv[3] : "38400";
  bench::Simulator sim({"--latency-ms", std::to_string(latency)});
  bench::NullWindow window;
  SystemClock clock;
  QtSerialDevice serial;
  CatLink link(serial, clock, nullptr);
  const std::optional<CatSpeed> catSpeed = CatSpeedOf(std::string_view(speed));
  // The empty check comes first: || stops there, so *catSpeed is read only when the speed was
  // recognised.
  if (!catSpeed || link.Open({ComPort(1), *catSpeed}).status != OpenStatus::Ok) {
    std::fprintf(stderr, "the port did not open\n");
    return 1;
  }

  // Both clocks start once the port is open, which keeps the cost of opening it out of the mean.
  const double wall0 = bench::Now(), cpu0 = bench::CpuSeconds();
  for (int i = 0; i < count; ++i) {
    // Addresses run from 1294 to 1320 and start over at i = 27. A read also returns the byte after
    // its address, so the second bytes cover 1295 to 1321, the map of used channels.
    if (link.ReadEeprom(static_cast<std::uint16_t>(1294 + i % 27)).status != LinkStatus::Ok) {
      std::fprintf(stderr, "the radio did not answer\n");
      return 1;
    }
  }
  const double wall = bench::Now() - wall0, cpu = bench::CpuSeconds() - cpu0;
  const double mean = wall * 1000 / count;
  const double wire = bench::WireMs(std::atoi(speed));
  // Added up as if nothing overlapped: by default 55 + 2 + 77000 / 38400 = 59.01 ms. The bound
  // below is then max(55, 4.01) = 55 ms, so a mean between the two prints a negative figure over
  // the floor.
  const double floor = 55 + latency + wire;
  // The answer travels while the program pauses: the exchange cannot end before the pause
  // does, nor before the answer is in.
  const double bound = std::max(55.0, latency + wire);
  std::printf("exchanges:              %d at %s bit/s, simulator latency %d ms\n", count, speed,
              latency);
  std::printf("mean exchange:          %.2f ms\n", mean);
  std::printf("floor:                  %.2f ms (55 ms pause + latency + %.2f ms wire time)\n",
              floor, wire);
  std::printf("over the floor:         %.2f ms per exchange (target < 1 ms)\n", mean - floor);
  std::printf(
      "over the lower bound:   %.2f ms (latency and wire time overlap the pause: %.2f ms;\n"
      "                        a pseudo-terminal does not slow bytes to the line speed)\n",
      mean - bound, bound);
  std::printf("CPU per wall second:    %.3f %% of one core (target < 2 %%)\n", 100 * cpu / wall);
  link.Close();
  return 0;
}

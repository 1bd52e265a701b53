// kanalkit-radio-sim: the FT-857D's CAT EEPROM interface on a pseudo-terminal, for trying and
// testing kanalkit without a radio.
#include <cstdio>
#include <string>

#include "pty_server.h"
#include "sim_options.h"

int main(int argc, char** argv) {
  kanalkit::sim::SimOptions options;
  std::string error;
  if (!kanalkit::sim::ParseSimOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "kanalkit-radio-sim: %s\n\n%s", error.c_str(),
                 kanalkit::sim::SimUsage().c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(kanalkit::sim::SimUsage().c_str(), stdout);
    return 0;
  }
  return kanalkit::sim::RunSimulator(options);
}

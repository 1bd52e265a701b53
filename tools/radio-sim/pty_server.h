// Serves the simulated radio on a pseudo-terminal until SIGINT or SIGTERM: loads the image,
// answers frames, reports line settings, and on the way out saves the image where asked and removes
// the link. POSIX only.
#pragma once

#include "sim_options.h"

namespace kanalkit::sim {

// Returns the process exit code: 0 after a clean end, 1 when setting up or saving failed.
int RunSimulator(const SimOptions& options);

}  // namespace kanalkit::sim

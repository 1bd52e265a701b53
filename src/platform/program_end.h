// The end of the program, as the lower layers reach it: a silent radio, a port that will not
// open or a key during a record read end the run here. Defined by the shell, which owns the
// end sequence; declared down here so that the link and the transfers need not include it.
#pragma once

namespace kanalkit {

[[noreturn]] void EndProgram();

}  // namespace kanalkit

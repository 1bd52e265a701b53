// Opening a file the program was given to read, with the one reason the user sees when it does
// not open.
#pragma once

#include <string>

#include "base/expected.h"
#include "platform/files.h"

namespace kanalkit {

// Opens a plain file (also through a link) to read. The reason, when it does not open (German,
// UTF-8): it is missing, it is no plain file (a folder, or a device or pipe that would never
// end), or the system's reason.
Result<> OpenForReading(const std::string& path, InputFile& file);

}  // namespace kanalkit

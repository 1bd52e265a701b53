/*
 * Checks that the path exists and is a plain file before opening it, so a pipe or device is
 * refused unopened.
 */
#include "transfer/file_reading.h"

#include <cerrno>

namespace kanalkit {

Result<> OpenForReading(const std::string& path, InputFile& file) {
  if (!FileExists(path)) return Failed(ErrorReason(ENOENT));
  if (!IsRegularFile(path)) return Failed(ErrorReason(ErrorNotPlainFile));
  if (const SystemResult opened = file.Open(path); !opened)
    return Failed(ErrorReason(opened.error()));
  return {};
}

}  // namespace kanalkit

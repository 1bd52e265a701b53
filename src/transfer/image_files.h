// The CHIRP image files of the transfers: the backup's KANALKIT.img beside the table, and an
// image picked for a restore. The format is table/chirp_image.h.
#pragma once

#include <string>

#include "base/expected.h"
#include "table/chirp_image.h"

namespace kanalkit {

// The backup's image, beside KANALKIT.CSV.
std::string BackupImageName();

// Writes the backup's image at once or not at all (never through a link, never half written
// under its name). A failure's reason is the whole message for the user.
Result<> WriteImageFile(const ChirpImage& image);

// True when the file is to be read as a readout's record file: named *.MEM, or starting as one
// does. Anything else is taken for a CHIRP image.
bool IsRecordFile(const std::string& path);

// Reads an image for a restore; a failure's reason is the message.
Result<ChirpImage> ReadImageFile(const std::string& path);

}  // namespace kanalkit

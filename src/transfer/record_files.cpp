#include "transfer/record_files.h"

#include <cerrno>

#include "platform/files.h"

namespace kanalkit {

std::string WriteRecordFile(ChannelMemoryImage image, const TableFingerprint& table) {
  image.tableLength = table.Length();
  image.tableChecksum = table.Checksum();
  // The atomic write never writes through the name (a link, a pipe, another's hard link) and
  // leaves the old file whole on a failure; the old one spoke of the table moved to the backup.
  const SystemResult written = WriteFileAtomically(RecordFileName, EncodeRecordFile(image));
  if (written) return {};
  return std::string(RecordFileName) +
         " (die gelesenen Bytes für --restore) kann nicht geschrieben werden: " +
         ErrorReason(written.error()) + "\nDie Tabelle ist vollständig.";
}

std::string ReadRecordFile(const std::string& path, ChannelMemoryImage& image) {
  InputFile file;
  std::string reason;
  if (!FileExists(path)) {
    reason = ErrorReason(ENOENT);
  } else if (const SystemResult opened = file.Open(path); !opened) {
    reason = ErrorReason(opened.error());
  } else {
    std::string problem;
    std::optional<ChannelMemoryImage> read = DecodeRecordFile(file, problem);
    if (read && file.ErrorNumber() == 0) {
      image = *read;
      return {};
    }
    reason = file.ErrorNumber() != 0 ? ErrorReason(file.ErrorNumber()) : problem;
  }
  return std::string("Die Speicherdatei ") + path + " kann nicht gelesen werden: " + reason;
}

}  // namespace kanalkit

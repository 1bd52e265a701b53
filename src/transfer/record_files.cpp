#include "transfer/record_files.h"

#include "platform/files.h"
#include "transfer/file_reading.h"

namespace kanalkit {

Result<> WriteRecordFile(ChannelMemoryImage image, const TableFingerprint& table) {
  image.tableLength = table.Length();
  image.tableChecksum = table.Checksum();
  // The atomic write never writes through the name (a link, a pipe, another's hard link) and
  // leaves the old file whole on a failure; the old one spoke of the table moved to the backup.
  const SystemResult written = WriteFileAtomically(RecordFileName, EncodeRecordFile(image));
  if (written) return {};
  return Failed(std::string(RecordFileName) +
                " (die gelesenen Bytes für --restore) kann nicht geschrieben werden: " +
                ErrorReason(written.error()) + "\nDie Tabelle ist vollständig.");
}

Result<ChannelMemoryImage> ReadRecordFile(const std::string& path) {
  const auto failure = [&path](const std::string& reason) {
    return Failed(std::string("Die Speicherdatei ") + path +
                  " kann nicht gelesen werden: " + reason);
  };
  InputFile file;
  if (Result<> opened = OpenForReading(path, file); !opened) return failure(opened.error());
  Result<ChannelMemoryImage> read = DecodeRecordFile(file);
  if (file.ErrorNumber() != 0) return failure(ErrorReason(file.ErrorNumber()));
  if (!read) return failure(read.error());
  return read;
}

}  // namespace kanalkit

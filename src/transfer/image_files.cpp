/*
 * Writes the backup's image and reads one for a restore, turning failures into whole German
 * messages. ReadImageFile opens, reads and decodes in that order and returns at the first step
 * that fails.
 */
#include "transfer/image_files.h"

#include "platform/files.h"
#include "table/table_format.h"
#include "text/cp1252.h"
#include "transfer/file_reading.h"

namespace kanalkit {

std::string BackupImageName() { return ImageFileNameOf(TableFileName); }

Result<> WriteImageFile(const ChirpImage& image) {
  const std::string name = BackupImageName();
  const SystemResult written = WriteFileAtomically(name, EncodeChirpImage(image));
  if (written) return {};
  return Failed(name + " (das Abbild für CHIRP) kann nicht geschrieben werden: " +
                ErrorReason(written.error()) + "\nDie Tabelle ist vollständig.");
}

bool IsRecordFile(const std::string& path) {
  // The size check keeps substr in range; a matching name, in capitals or not, decides before the
  // file is opened.
  if (path.size() >= 4 && AsciiUpper(path.substr(path.size() - 4)) == ".MEM") return true;
  InputFile file;
  // No error here: ReadImageFile gives the reason when a file does not open.
  if (!file.Open(path)) return false;
  std::string start;
  for (int byte = file.Next(); byte >= 0 && start.size() < 12; byte = file.Next())
    start.push_back(static_cast<char>(byte));
  return start == "KANALKIT MEM";
}

Result<ChirpImage> ReadImageFile(const std::string& path) {
  const auto failure = [&path](const std::string& reason) {
    return Failed("Die Datei " + path + " kann nicht gelesen werden: " + reason);
  };
  InputFile file;
  if (Result<> opened = OpenForReading(path, file); !opened) return failure(opened.error());
  std::string bytes;
  // Stops one byte past MaxImageFileLength: a huge file is not read whole, yet stays distinct from
  // one of exactly that length.
  for (int byte = file.Next(); byte >= 0 && bytes.size() <= MaxImageFileLength; byte = file.Next())
    bytes.push_back(static_cast<char>(byte));
  // A failed read ends the loop as the file's end does, so this comes before the bytes are decoded
  // as complete.
  if (file.ErrorNumber() != 0) return failure(ErrorReason(file.ErrorNumber()));
  Result<ChirpImage> image = DecodeChirpImage(bytes);
  if (!image) {
    return Failed(
        "Die Datei " + path +
        " ist weder eine Speicherdatei von kanalkit noch ein CHIRP-Abbild eines FT-857: " +
        image.error() + ".\nNichts wurde gesendet.");
  }
  return image;
}

}  // namespace kanalkit

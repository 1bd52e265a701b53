#include "transfer/image_files.h"

#include <cerrno>

#include "platform/files.h"
#include "table/table_format.h"
#include "text/cp1252.h"

namespace kanalkit {

std::string BackupImageName() { return ImageFileNameOf(TableFileName); }

std::string WriteImageFile(const ChirpImage& image) {
  const std::string name = BackupImageName();
  const SystemResult written = WriteFileAtomically(name, EncodeChirpImage(image));
  if (written) return {};
  return name +
         " (das Abbild für CHIRP) kann nicht geschrieben werden: " + ErrorReason(written.error()) +
         "\nDie Tabelle ist vollständig.";
}

bool IsRecordFile(const std::string& path) {
  if (path.size() >= 4 && AsciiUpper(path.substr(path.size() - 4)) == ".MEM") return true;
  InputFile file;
  if (!file.Open(path)) return false;
  std::string start;
  for (int byte = file.Next(); byte >= 0 && start.size() < 12; byte = file.Next())
    start.push_back(static_cast<char>(byte));
  return start == "KANALKIT MEM";
}

std::string ReadImageFile(const std::string& path, ChirpImage& image) {
  InputFile file;
  std::string reason;
  if (!FileExists(path)) {
    reason = ErrorReason(ENOENT);
  } else if (const SystemResult opened = file.Open(path); !opened) {
    reason = ErrorReason(opened.error());
  } else {
    std::string bytes;
    for (int byte = file.Next(); byte >= 0 && bytes.size() <= MaxImageFileLength;
         byte = file.Next())
      bytes.push_back(static_cast<char>(byte));
    if (file.ErrorNumber() != 0) {
      reason = ErrorReason(file.ErrorNumber());
    } else {
      std::string problem;
      if (std::optional<ChirpImage> read = DecodeChirpImage(bytes, problem)) {
        image = *read;
        return {};
      }
      return "Die Datei " + path +
             " ist weder eine Speicherdatei von kanalkit noch ein CHIRP-Abbild eines FT-857: " +
             problem + ".\nNichts wurde gesendet.";
    }
  }
  return "Die Datei " + path + " kann nicht gelesen werden: " + reason;
}

}  // namespace kanalkit

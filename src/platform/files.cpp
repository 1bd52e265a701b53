#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kanalkit {

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

bool InputFile::Open(const std::string& path) {
  Close();
  file_ = std::fopen(path.c_str(), "rb");
  length_ = pos_ = 0;
  return file_ != nullptr;
}

int InputFile::Next() {
  if (pos_ == length_) {
    if (file_ == nullptr) return -1;
    length_ = std::fread(buffer_, 1, sizeof buffer_, file_);
    pos_ = 0;
    if (length_ == 0) return -1;
  }
  return buffer_[pos_++];
}

void InputFile::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  length_ = pos_ = 0;
}

bool OutputFile::Create(const std::string& path, std::string* error) {
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  failed_ = false;
  errorNumber_ = file_ == nullptr ? errno : 0;
  if (file_ == nullptr && error != nullptr) *error = ErrorReason(errno);
  return file_ != nullptr;
}

bool OutputFile::WriteLine(std::string_view text) {
  if (file_ == nullptr) return false;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() ||
      std::fwrite("\r\n", 1, 2, file_) != 2 || std::fflush(file_) != 0) {
    if (!failed_) errorNumber_ = errno;
    failed_ = true;
  }
  return !failed_;
}

bool OutputFile::Close() {
  if (file_ == nullptr) return !failed_;
  bool closed = std::fclose(file_) == 0;
  if (!closed && !failed_) errorNumber_ = errno;
  bool ok = closed && !failed_;
  file_ = nullptr;
  return ok;
}

bool CopyFile(const std::string& from, const std::string& to, std::string* error) {
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec && error != nullptr) *error = ErrorReason(ec.value());
  return !ec;
}

std::string ErrorReason(int errorNumber) {
  // Windows-1252 bytes: these texts go straight into message boxes.
  switch (errorNumber) {
    case EACCES:
    case EPERM:
      return "keine Schreib- oder Leseberechtigung";
    case EROFS:
      return "Datentr\xE4ger ist schreibgesch\xFCtzt";
    case ENOSPC:
      return "Datentr\xE4ger ist voll";
    case ENOENT:
      return "Ordner oder Datei nicht gefunden";
    case EISDIR:
      return "ein Ordner tr\xE4gt diesen Namen";
    case EBUSY:
    case ETXTBSY:
      return "Datei ist gesperrt";
    default:
      return std::strerror(errorNumber);
  }
}

std::string CurrentDirectory() {
  std::error_code ec;
  auto path = std::filesystem::current_path(ec);
  return ec ? std::string(".") : path.string();
}

}  // namespace kanalkit

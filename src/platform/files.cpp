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
  if (file_ == nullptr && error != nullptr) *error = std::strerror(errno);
  return file_ != nullptr;
}

bool OutputFile::WriteLine(std::string_view text) {
  if (file_ == nullptr) return false;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() ||
      std::fwrite("\r\n", 1, 2, file_) != 2 || std::fflush(file_) != 0) {
    failed_ = true;
  }
  return !failed_;
}

bool OutputFile::Close() {
  if (file_ == nullptr) return !failed_;
  bool ok = std::fclose(file_) == 0 && !failed_;
  file_ = nullptr;
  return ok;
}

bool CopyFile(const std::string& from, const std::string& to, std::string* error) {
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec && error != nullptr) *error = ec.message();
  return !ec;
}

std::string CurrentDirectory() {
  std::error_code ec;
  auto path = std::filesystem::current_path(ec);
  return ec ? std::string(".") : path.string();
}

}  // namespace kanalkit

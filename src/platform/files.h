// Text files in the working directory: existence, a streaming byte reader, a line writer that
// ends every line with CR LF, and a copy. Built on the C library, so the logic and its tests
// need no toolkit.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace kanalkit {

bool FileExists(const std::string& path);
// A plain file (after links): a device or a pipe read as a text file would never end.
bool IsRegularFile(const std::string& path);

// A source of bytes; Next() gives the next byte (0 to 255) or -1 at the end.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual int Next() = 0;
};

// Bytes of a text held in memory.
class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string text) : text_(std::move(text)) {}
  int Next() override {
    return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_++]) : -1;
  }

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

// A file read in blocks: memory stays small whatever the file's size.
class InputFile : public ByteSource {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() override { Close(); }

  bool Open(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }
  int Next() override;
  void Close();

 private:
  std::FILE* file_ = nullptr;
  unsigned char buffer_[65536];
  std::size_t length_ = 0;
  std::size_t pos_ = 0;
};

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { Close(); }

  // Creates the file, replacing an earlier one. On failure, error holds the system's reason.
  bool Create(const std::string& path, std::string* error = nullptr);
  bool IsOpen() const { return file_ != nullptr; }
  // Writes the text and CR LF; the line is on disk when the call returns, so that a program
  // ended in the middle of a transfer leaves every completed line in the file.
  bool WriteLine(std::string_view text);
  // False when a write or the close failed (a full disk shows here).
  bool Close();
  // The system's error number of the first failure.
  int ErrorNumber() const { return errorNumber_; }

 private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  int errorNumber_ = 0;
};

// Copies a file byte for byte, replacing the target. On failure, error holds the reason.
bool CopyFile(const std::string& from, const std::string& to, std::string* error = nullptr);

// The absolute path of the working directory.
std::string CurrentDirectory();

// A short German text for a system error number, for the program's messages.
std::string ErrorReason(int errorNumber);

}  // namespace kanalkit

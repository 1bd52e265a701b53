// A source of bytes, read one at a time: what the line reader and the file readers take, in
// memory or from a file.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace kanalkit {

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

}  // namespace kanalkit

// The CHIRP image reader over arbitrary bytes: it must never crash, take only a file of one of
// the two lengths with or without a trailer behind them, keep the file's own bytes, and read
// back what it writes. The checks restate the layout from CHIRP's facts, not from the reader.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "table/chirp_image.h"

namespace {

using namespace kanalkit;

constexpr std::size_t Short = 7341;
constexpr std::size_t Long = 7481;
const std::string_view Magic("\x00\xff\x63\x68\x69\x72\x70\xee\x69\x6d\x67\x00\x01", 13);

bool MagicAt(std::string_view file, std::size_t at) {
  return file.size() >= at + Magic.size() && file.substr(at, Magic.size()) == Magic;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const Result<ChirpImage> image = DecodeChirpImage(file);

  // A file of one of the two lengths with no trailer where one could begin is always an image.
  if ((size == Short && !MagicAt(file, Short)) || (size == Long && !MagicAt(file, Short)))
    fuzz::Require(image.has_value(), "a plain image was refused", image ? "" : image.error());
  if (!image) {
    fuzz::Require(!image.error().empty(), "refused without a reason");
    return 0;
  }
  const std::size_t length = image->bytes.size();
  fuzz::Require(length == Short || length == Long, "an image of another length",
                std::to_string(length));
  fuzz::Require((length == Long) == (image->model == ImageModel::Us), "model and length disagree");
  fuzz::Require(size == length || MagicAt(file, length), "bytes behind the image are no trailer");
  fuzz::Require(!(length == Long && MagicAt(file, Short)), "a trailer inside a US image");
  fuzz::Require(file.substr(0, length) ==
                    std::string_view(reinterpret_cast<const char*>(image->bytes.data()), length),
                "the image's bytes are not the file's");

  // EEPROM address a of the channel memory is file offset a - 0x66.
  const ChannelArea area = image->Channels();
  for (int a = 0x050F; a <= 0x1C3C; ++a) {
    fuzz::Require(area.At(a) == static_cast<std::uint8_t>(file[static_cast<std::size_t>(a - 0x66)]),
                  "a channel memory byte from the wrong offset", std::to_string(a));
  }
  const Result<ChirpImage> back = DecodeChirpImage(EncodeChirpImage(*image));
  fuzz::Require(back && back->model == image->model && back->bytes == image->bytes,
                "what the writer wrote does not read back", back ? "" : back.error());
  return 0;
}

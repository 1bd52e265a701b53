/*
 * Keeps a radio's memory and answers frames from it. Incoming bytes gather in a FrameAssembler; a
 * complete frame goes to ApplyFrame, which reads or changes the image and returns both the reply
 * and a log text. Loading and saving move the whole image between memory and disk. The image
 * belongs to the caller, who passes it to each step.
 */
#include "radio/radio_memory.h"

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace kanalkit::sim {

// Frames are told apart by counting alone. The count returns to 0 before the frame is handed out,
// which keeps the index inside the buffer on the next call.
std::optional<Frame> FrameAssembler::Push(std::uint8_t byte) {
  buffer_[filled_++] = byte;
  if (filled_ < FrameLength) return std::nullopt;
  filled_ = 0;
  return buffer_;
}

std::string HexBytes(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += Digits[bytes[i] >> 4];
    text += Digits[bytes[i] & 0x0F];
  }
  return text;
}

namespace {

// HexBytes turns 0x050E into "05 0E"; erasing the character at index 2 leaves "050E".
std::string HexAddress(unsigned address) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(address >> 8),
                                 static_cast<std::uint8_t>(address & 0xFF)};
  std::string text = HexBytes(bytes, 2);
  text.erase(2, 1);
  return text;
}

}  // namespace

FrameResult ApplyFrame(MemoryImage& image, const Frame& frame, ReadAnswer readAnswer) {
  // The high byte comes first: 0x05 and 0x0E give 5 * 256 + 14 = 1294, which is 0x050E.
  const unsigned address = frame[0] * 256u + frame[1];
  // Gives a reference, so reads and writes share the same wrap: offset 1 from 0xFFFF is 65536 %
  // 65536 = 0.
  const auto at = [&](unsigned offset) -> std::uint8_t& {
    return image[(address + offset) % ImageSize];
  };
  FrameResult result;
  switch (frame[4]) {
    case ReadEeprom: {
      const std::size_t count = readAnswer == ReadAnswer::OneByte      ? 1
                                : readAnswer == ReadAnswer::ThreeBytes ? 3
                                                                       : 2;
      for (std::size_t i = 0; i < count; ++i) result.reply += static_cast<char>(at(i));
      result.action = "read " + HexAddress(address) + " -> " +
                      HexBytes(reinterpret_cast<const std::uint8_t*>(result.reply.data()), count);
      break;
    }
    case WriteEeprom:
      at(0) = frame[2];
      at(1) = frame[3];
      // Built with a length because the answer byte is 0x00: taken as a C string it would be
      // empty, and an empty reply means no answer.
      result.reply = std::string(1, static_cast<char>(WriteAnswer));
      result.action = "write " + HexAddress(address) + " <- " + HexBytes(frame.data() + 2, 2);
      break;
    default:
      result.action = "unknown opcode, not answered";
      break;
  }
  return result;
}

ImageFile LoadImage(const std::string& path, MemoryImage& image, std::string& error) {
  // Cleared before the open, so a missing file and a refused name both leave zeros.
  image.fill(0);
  InputFile in;
  if (const SystemResult opened = in.Open(path); !opened) {
    const int failure = opened.error().number;
    if (failure == ENOENT) return ImageFile::Missing;
    error = "cannot open image " + path + ": " +
            (failure == ErrorNotPlainFile ? "not a plain file" : std::strerror(failure));
    return ImageFile::Refused;
  }
  // Read to the end or one byte past a memory, so that a longer file is never taken for one.
  std::size_t got = 0;
  int byte = in.Next();
  for (; byte >= 0 && got < ImageSize; byte = in.Next()) {
    image[got++] = static_cast<std::uint8_t>(byte);
  }
  // A byte still in hand here is the 65537th, read but not stored. What was read so far is wiped,
  // so a refused file leaves no partial image.
  if (byte >= 0 || got != ImageSize || in.ErrorNumber() != 0) {
    image.fill(0);
    error = "image " + path + " is not " + std::to_string(ImageSize) + " bytes long";
    return ImageFile::Refused;
  }
  return ImageFile::Loaded;
}

bool SaveImage(const std::string& path, const MemoryImage& image, std::string& error) {
  const std::string_view bytes(reinterpret_cast<const char*>(image.data()), ImageSize);
  if (const SystemResult saved = WriteFileAtomically(path, bytes); !saved) {
    error = "cannot save image " + path + ": " + std::strerror(saved.error().number);
    return false;
  }
  return true;
}

}  // namespace kanalkit::sim

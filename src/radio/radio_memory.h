// The simulated radio's EEPROM and what it does with one CAT frame: reads answer, writes store.
// No I/O here apart from loading and saving the image file, so kanalkit-radio-sim, the demo
// radio inside the program and the tests share it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kanalkit::sim {

inline constexpr std::size_t ImageSize = 65536;
inline constexpr std::size_t FrameLength = 5;
inline constexpr std::uint8_t ReadEeprom = 0xBB;
inline constexpr std::uint8_t WriteEeprom = 0xBC;
// What the radio sends back for a write; the program only needs some byte to arrive.
inline constexpr std::uint8_t WriteAnswer = 0x00;

using Frame = std::array<std::uint8_t, FrameLength>;  // P1 P2 P3 P4 opcode
using MemoryImage = std::array<std::uint8_t, ImageSize>;

// How many bytes a read answer carries: the real radio sends two; the others are faults.
enum class ReadAnswer { TwoBytes, OneByte, ThreeBytes };

// Puts bytes together into frames across reads: a port may deliver a frame in pieces.
class FrameAssembler {
 public:
  // Adds one byte; gives the frame once its fifth byte has arrived.
  std::optional<Frame> Push(std::uint8_t byte);

 private:
  Frame buffer_{};
  std::size_t filled_ = 0;
};

struct FrameResult {
  std::string reply;   // bytes to send back in one write; empty: no answer
  std::string action;  // what was done, for the log
};

// Carries out one frame on the image. Addresses past 0xFFFF wrap to 0.
FrameResult ApplyFrame(MemoryImage& image, const Frame& frame, ReadAnswer readAnswer);

// Upper-case hex bytes separated by blanks: "05 0E 00 00 BB".
std::string HexBytes(const std::uint8_t* bytes, std::size_t count);

// The one loader of an image file. A missing file gives an all-zero image; a file of another
// size, or a name that is no plain file, is refused (with the reason in error) rather than
// half-loaded, so it is never overwritten with a guess on exit.
enum class ImageFile { Loaded, Missing, Refused };
ImageFile LoadImage(const std::string& path, MemoryImage& image, std::string& error);
// Writes a temporary file beside the target and renames it, so a crash leaves the old image.
bool SaveImage(const std::string& path, const MemoryImage& image, std::string& error);

}  // namespace kanalkit::sim

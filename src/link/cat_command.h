// The CAT commands the program sends, as data, and the one function that builds their frames.
#pragma once

#include <array>
#include <cstdint>

namespace kanalkit {

struct CatCommand {
  std::uint8_t opcode;
  int answerLength;  // bytes the radio answers
  bool changesMemory;
};
// Answers the byte at the address and the byte after it.
inline constexpr CatCommand ReadEeprom{0xBB, 2, false};
// Stores its two data bytes at the address and the one after; answers one byte.
inline constexpr CatCommand WriteEeprom{0xBC, 1, true};
inline constexpr int MaxAnswerLength = 2;

using CommandFrame = std::array<std::uint8_t, 5>;
static_assert(sizeof(CommandFrame) == 5);

// P1, P2 = the address, high byte first; P3, P4 = the data; then the opcode.
constexpr CommandFrame BuildFrame(CatCommand command, std::uint16_t address, std::uint8_t d1 = 0,
                                  std::uint8_t d2 = 0) {
  return {static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address & 0xFF), d1,
          d2, command.opcode};
}

}  // namespace kanalkit

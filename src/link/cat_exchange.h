// One conversation with the radio: a 5-byte CAT command out, one reply byte back within the
// time-out, by the two-read reply rule the address arithmetic of the readout and upload relies
// on. A silent radio ends the program.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kanalkit {

// The bytes taken by the exchanges, raw and as hexadecimal text; callers clear them.
struct ReplyCollectors {
  std::string ReplyBytes;
  std::string ReplyHexText;
};
ReplyCollectors& Replies();

inline constexpr int ReplyTimeout = 1500;  // ms after the pause that follows the command

struct CatCommand {
  const char* name;
  std::uint8_t opcode;
};
inline constexpr CatCommand ReadEeprom{"ReadEeprom", 0xBB};
inline constexpr CatCommand WriteEeprom{"WriteEeprom", 0xBC};
// The only commands the program ever sends.
inline constexpr std::array<CatCommand, 2> CommandCatalogue{ReadEeprom, WriteEeprom};

using CommandFrame = std::array<std::uint8_t, 5>;
static_assert(sizeof(CommandFrame) == 5);

// P1, P2 = the address, high byte first; P3, P4 = the data; then the opcode.
constexpr CommandFrame BuildFrame(CatCommand command, std::uint16_t address, std::uint8_t d1 = 0,
                                  std::uint8_t d2 = 0) {
  return {static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address & 0xFF), d1,
          d2, command.opcode};
}

// Writes the five bytes in one write, then pauses 55 ms.
void SendCommand(const CommandFrame& command);
// Takes the reply byte and appends it to both collectors; on time-out ends the program.
void ReceiveReply();
// The command from hexadecimal texts ("050F", "7FFF", "BC"), then SendCommand and ReceiveReply.
void SendHexCommand(std::string_view address, std::string_view data, std::string_view opcode);

// How many exchanges this run has completed; for the progress estimate.
long ExchangeCount();

// Two upper-case hexadecimal digits and one blank per byte.
std::string HexText(std::string_view bytes);

}  // namespace kanalkit

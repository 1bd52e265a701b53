#include "link/cat_exchange.h"

#include <cctype>

#include "link/serial_port.h"
#include "platform/program_end.h"
#include "platform/services.h"

namespace kanalkit {

namespace {

ReplyCollectors replies;
long exchanges = 0;

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

std::uint8_t HexByte(std::string_view text) {
  int value = 0;
  for (char c : text) value = value * 16 + HexDigitValue(c);
  return static_cast<std::uint8_t>(value);
}

[[noreturn]] void ReportTimeout() {
  std::string name = Port().PortName.substr(0, 4);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  WriteText("798 Kein Empfang an " + name);
  EndLine();
  EndProgram();
}

}  // namespace

ReplyCollectors& Replies() { return replies; }
long ExchangeCount() { return exchanges; }

void SendCommand(const CommandFrame& command) {
  Services().serial->Write(
      std::string_view(reinterpret_cast<const char*>(command.data()), command.size()));
  Wait(1);
}

void ReceiveReply() {
  SerialDevice& serial = *Services().serial;
  // Unsigned arithmetic and differences keep the deadline right when the 32-bit clock wraps.
  const std::uint32_t deadline = static_cast<std::uint32_t>(ClockMs()) + ReplyTimeout;
  unsigned char reply = 0;
  for (;;) {
    int got = serial.ReadByte(reply);
    // The clock is read after every attempt: a byte taken after the deadline is a time-out.
    std::int32_t late =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(ClockMs()) - deadline);
    if (late > 0) ReportTimeout();
    if (got == 1) break;
    // Sleep on the port rather than spin; one millisecond past the deadline ends the wait.
    serial.WaitForInput(1 - late);
  }
  // The radio's answer to a read is two bytes; when both are waiting, the second is the reply.
  unsigned char second = 0;
  if (serial.ReadByte(second) == 1) reply = second;
  std::string byte(1, static_cast<char>(reply));
  replies.ReplyBytes += byte;
  replies.ReplyHexText += HexText(byte);
  ++exchanges;
}

void SendHexCommand(std::string_view address, std::string_view data, std::string_view opcode) {
  CommandFrame command{HexByte(address.substr(0, 2)), HexByte(address.substr(2, 2)),
                       HexByte(data.substr(0, 2)), HexByte(data.substr(2, 2)), HexByte(opcode)};
  SendCommand(command);
  ReceiveReply();
}

std::string HexText(std::string_view bytes) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    text += Digits[b >> 4];
    text += Digits[b & 0x0F];
    text += ' ';
  }
  return text;
}

}  // namespace kanalkit

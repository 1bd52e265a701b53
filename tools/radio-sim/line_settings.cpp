/*
 * Turns termios settings into a line of text and into the time one character takes. Both results
 * rest on the same speed table and the same reading of the data bits, so the text and the timing
 * agree.
 */
#include "line_settings.h"

#include <array>

namespace kanalkit::sim {

namespace {

struct SpeedName {
  speed_t code;
  long bitsPerSecond;
};

// A speed_t is a code that need not equal its rate, hence the table. The size must match the
// entries: surplus elements would be filled with zeros without an error.
constexpr std::array<SpeedName, 19> SpeedNames{{
    {B0, 0},         {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},
    {B150, 150},     {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},
    {B1800, 1800},   {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},
    {B38400, 38400}, {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
}};

std::string SpeedText(speed_t code) {
  for (const SpeedName& speed : SpeedNames) {
    if (speed.code == code) return std::to_string(speed.bitsPerSecond);
  }
  return "code" + std::to_string(static_cast<unsigned long>(code));
}

long BitsPerSecond(speed_t code) {
  for (const SpeedName& speed : SpeedNames) {
    if (speed.code == code) return speed.bitsPerSecond;
  }
  // B0 and an unknown code both give 0, which CharacterTimeUs checks before it divides.
  return 0;
}

char DataBits(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5:
      return '5';
    case CS6:
      return '6';
    case CS7:
      return '7';
    default:
      return '8';
  }
}

}  // namespace

std::string DescribeLineSettings(const termios& settings) {
  const speed_t out = cfgetospeed(&settings);
  const speed_t in = cfgetispeed(&settings);
  std::string text = "line: " + SpeedText(out) + ' ';
  text += DataBits(settings.c_cflag);
  // PARODD has a meaning only while PARENB is set, so PARENB is tested first.
  text += (settings.c_cflag & PARENB) == 0 ? 'N' : (settings.c_cflag & PARODD) != 0 ? 'O' : 'E';
  text += (settings.c_cflag & CSTOPB) != 0 ? '2' : '1';

  std::string flow;
  const auto add = [&flow](const char* name) {
    if (!flow.empty()) flow += '+';
    flow += name;
  };
#ifdef CRTSCTS
  if ((settings.c_cflag & CRTSCTS) != 0) add("rtscts");
#endif
  if ((settings.c_iflag & IXON) != 0) add("ixon");
  if ((settings.c_iflag & IXOFF) != 0) add("ixoff");
  text += " flow=" + (flow.empty() ? std::string("none") : flow);
  // An input speed of 0 means "same as output" to termios.
  if (in != out && in != B0) text += " in=" + SpeedText(in);
  return text;
}

long long CharacterTimeUs(const termios& settings) {
  const long speed = BitsPerSecond(cfgetospeed(&settings));
  if (speed <= 0) return 0;
  const long long bits = 1 + (DataBits(settings.c_cflag) - '0') +
                         ((settings.c_cflag & PARENB) != 0 ? 1 : 0) +
                         ((settings.c_cflag & CSTOPB) != 0 ? 2 : 1);
  // Adding speed - 1 rounds up: 8N2 at 9600 has 11 bits, 1145.83 us, and gives 1146.
  return (bits * 1000000 + speed - 1) / speed;
}

}  // namespace kanalkit::sim

// The serial line settings a program set on the pseudo-terminal, as one line of text that
// scripts can parse: "line: 9600 8N2 flow=none".
#pragma once

#include <termios.h>

#include <string>

namespace kanalkit::sim {

// speed, then data bits, parity (N, E, O) and stop bits, then flow control: "none", or the
// set ones of "rtscts", "ixon" and "ixoff" joined by "+". An input speed that differs from
// the output speed is added as " in=N". A Linux pty forces 8 data bits and no parity whatever
// the program asked for, so there only speed, stop bits and flow control show its choice.
std::string DescribeLineSettings(const termios& settings);

// How long one character takes on a line with these settings, in microseconds rounded up:
// start bit, data bits, parity bit if any, stop bits (11 bits for 8N2). 0 when the output
// speed is 0 or not a standard one.
long long CharacterTimeUs(const termios& settings);

}  // namespace kanalkit::sim

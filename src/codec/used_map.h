// The channel-used map as a value: which of the 210 channels the radio marks in use, in the 27
// bytes it stores them in. Pure: no input or output.
#pragma once

#include <cstdint>

#include "codec/record_layout.h"

namespace kanalkit {

class UsedMap {
 public:
  constexpr UsedMap() = default;
  constexpr explicit UsedMap(const ChannelUsedMap& bytes) : bytes_(bytes) {}

  // Channel n (1 to 210) marked in use.
  constexpr bool InUse(int n) const {
    const UsedLocation at = ChannelUsedLocation(n);
    return (bytes_[static_cast<std::size_t>(at.q)] >> at.bit & 1) != 0;
  }
  constexpr void Mark(int n) { Byte(n) |= Bit(n); }
  // Marks channel n empty; channel 1 stays in use (AlwaysInUse).
  constexpr void Clear(int n) {
    if (!AlwaysInUse(n)) Byte(n) = static_cast<std::uint8_t>(Byte(n) & ~Bit(n));
  }
  constexpr void Set(int n, bool inUse) { inUse ? Mark(n) : Clear(n); }

  // Map byte q (0 to 26), as stored.
  constexpr std::uint8_t ByteAt(int q) const { return bytes_[static_cast<std::size_t>(q)]; }
  constexpr const ChannelUsedMap& Bytes() const { return bytes_; }
  int ChannelsInUse() const;

  // The radio shows a memory channel at all times: channel 1 is never marked empty, not even
  // for a moment, whatever a table or a file says.
  static constexpr bool AlwaysInUse(int n) { return n == 1; }

  constexpr bool operator==(const UsedMap&) const = default;

 private:
  constexpr std::uint8_t& Byte(int n) {
    return bytes_[static_cast<std::size_t>(ChannelUsedLocation(n).q)];
  }
  static constexpr std::uint8_t Bit(int n) {
    return static_cast<std::uint8_t>(1u << ChannelUsedLocation(n).bit);
  }

  ChannelUsedMap bytes_{};
};

}  // namespace kanalkit

// The radio's channel memory as one run of EEPROM bytes, 0x050F to 0x1C3C: the used map, the
// filled map and the 210 records, nothing else. The only bytes an image restore may write.
// Pure: no input or output.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "codec/record_layout.h"

namespace kanalkit {

inline constexpr int ChannelAreaFirst = 0x050F;
inline constexpr int ChannelAreaLength = 2 * UsedMapLength + RecordLength * ChannelCount;
inline constexpr int ChannelAreaLast = ChannelAreaFirst + ChannelAreaLength - 1;
static_assert(ChannelAreaLast == 0x1C3C);
// Where each part starts, as offsets into the area.
inline constexpr int AreaUsedMap = 0;
inline constexpr int AreaFilledMap = UsedMapLength;
inline constexpr int AreaRecords = 2 * UsedMapLength;
static_assert(ChannelAreaFirst == UsedMapByteAt(0).Value());
static_assert(ChannelAreaFirst + AreaRecords == RecordByteAt(1, 0).Value());
static_assert(ChannelAreaFirst + ChannelAreaLength == RecordByteAt(ChannelCount, 27).Value() + 1);

constexpr bool InChannelArea(int address) {
  return ChannelAreaFirst <= address && address <= ChannelAreaLast;
}

// The bits of the last map byte past channel 210 name no channel: they are never changed.
constexpr std::uint8_t ChannelBitsOfMapByte(int q) {
  const int channels = ChannelCount - 8 * q;
  return channels >= 8 ? 0xFF : static_cast<std::uint8_t>((1u << channels) - 1u);
}

struct ChannelArea {
  std::array<std::uint8_t, ChannelAreaLength> bytes{};

  std::uint8_t& At(int address) {
    return bytes[static_cast<std::size_t>(address - ChannelAreaFirst)];
  }
  std::uint8_t At(int address) const {
    return bytes[static_cast<std::size_t>(address - ChannelAreaFirst)];
  }
  bool Used(int n) const { return Bit(AreaUsedMap, n); }
  bool Filled(int n) const { return Bit(AreaFilledMap, n); }
  void SetUsed(int n, bool on) { SetBit(AreaUsedMap, n, on); }
  void SetFilled(int n, bool on) { SetBit(AreaFilledMap, n, on); }
  ChannelRecord Record(int n) const {
    ChannelRecord record{};
    for (int k = 0; k < RecordLength; ++k)
      record[static_cast<std::size_t>(k)] = bytes[Offset(n, k)];
    return record;
  }
  void SetRecord(int n, const ChannelRecord& record) {
    for (int k = 0; k < RecordLength; ++k)
      bytes[Offset(n, k)] = record[static_cast<std::size_t>(k)];
  }
  ChannelUsedMap UsedMap() const {
    ChannelUsedMap map{};
    for (int q = 0; q < UsedMapLength; ++q)
      map[static_cast<std::size_t>(q)] = bytes[static_cast<std::size_t>(AreaUsedMap + q)];
    return map;
  }

 private:
  static std::size_t Offset(int n, int k) {
    return static_cast<std::size_t>(AreaRecords + RecordLength * (n - 1) + k);
  }
  bool Bit(int map, int n) const {
    const UsedLocation at = ChannelUsedLocation(n);
    return (bytes[static_cast<std::size_t>(map + at.q)] >> at.bit & 1) != 0;
  }
  void SetBit(int map, int n, bool on) {
    const UsedLocation at = ChannelUsedLocation(n);
    std::uint8_t& byte = bytes[static_cast<std::size_t>(map + at.q)];
    byte = static_cast<std::uint8_t>(on ? byte | 1u << at.bit : byte & ~(1u << at.bit));
  }
};

// A record's bytes mean something only where the channel is in use or its slot is filled: a
// slot never filled holds no record, whatever its bytes.
inline bool RecordMatters(const ChannelArea& area, int n) { return area.Used(n) || area.Filled(n); }

// How the image restore makes channel n as an image holds it, in this order: the used bit
// cleared (never channel 1's) before a record in use changes or the channel is deleted, the
// record pairs that differ, the filled bit, the used bit set. A record the radio's slot does
// not hold (RecordMatters false) was not read: all its pairs are written when the image's
// matters, and none when neither does. An image with channel 1 empty leaves channel 1 as it is.
struct ChannelAsPlan {
  bool clearUsed = false;
  std::vector<int> pairs;  // the first record byte (even) of each pair written
  bool writeFilled = false;
  bool filled = false;  // the filled bit written
  bool setUsed = false;
  bool Empty() const { return !clearUsed && pairs.empty() && !writeFilled && !setUsed; }
};
ChannelAsPlan PlanChannelAs(int n, const ChannelArea& radio, const ChannelArea& image);

}  // namespace kanalkit

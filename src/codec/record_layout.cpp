#include "codec/record_layout.h"

namespace kanalkit {

namespace {

// Plain decimal digits, right-aligned in eight characters.
std::string RightAligned8(std::uint32_t value) {
  std::string digits = std::to_string(value);
  if (digits.size() >= 8) return digits.substr(digits.size() - 8);
  return std::string(8 - digits.size(), ' ') + digits;
}

std::string Fit3(std::string_view text) {
  std::string result(text.substr(0, 3));
  result.resize(3, ' ');
  return result;
}

}  // namespace

int ChannelRecordAddress(int n) { return RecordBase + RecordLength * n; }

UsedLocation ChannelUsedLocation(int n) { return {UsedMapBase + (n - 1) / 8, (n - 1) % 8}; }

ChannelColumns DecodeChannelRecord(const ChannelRecord& record) {
  namespace rf = record_field;
  ChannelColumns columns{
      " ", "   ", std::string(8, ' '), std::string(8, ' '), "   ", std::string(rf::NameLength, ' '),
      " "};

  // Unprintable bytes become blanks; ";" and 127 pass, nothing is escaped.
  std::string nameCandidate(rf::NameLength, ' ');
  for (int i = 0; i < rf::NameLength; ++i) {
    const std::uint8_t byte = record[rf::Name + i];
    if (byte >= 32 && byte <= 127) nameCandidate[i] = static_cast<char>(byte);
  }

  const std::uint32_t frequency = LoadBig32(record, rf::Frequency);
  if (frequency > static_cast<std::uint32_t>(FrequencyLimits.lower) &&
      frequency < static_cast<std::uint32_t>(FrequencyLimits.upper)) {
    columns.frequenz = RightAligned8(frequency);
  }

  const unsigned duplex = rf::DuplexCode.Get(record);
  const unsigned modeCode = rf::ModeCode.Get(record);
  std::string modeText(ModeNames[modeCode]);
  if (modeCode == FmModeCode && rf::BandCode.Get(record) == BroadcastBandCode) {
    modeText = "W" + modeText;
  }
  if (modeCode == FmModeCode && rf::NarrowFlag.Get(record) == 1) modeText += "N";
  columns.mod = Fit3(modeText);

  if (rf::SMark.Get(record) == 1) columns.s = "*";

  if (duplex == duplex_code::Split) {
    const std::uint32_t second = LoadBig32(record, rf::SecondValue);
    if (second > 0 && second <= static_cast<std::uint32_t>(FrequencyLimits.upper)) {
      columns.duplex = RightAligned8(second);
    }
    const unsigned splitMode = rf::SplitModeCode.Get(record);
    // An FM split partner repeats the channel's own mode column, "W" or "N" included.
    columns.secondMod = splitMode == FmModeCode ? columns.mod : Fit3(ModeNames[splitMode]);
  } else if (duplex == duplex_code::ShiftDown) {
    columns.duplex = "      -R";
  } else if (duplex == duplex_code::ShiftUp) {
    columns.duplex = "      +R";
  }

  if (rf::NameFlag.Get(record) == 0) columns.name = nameCandidate;
  if (rf::NMark.Get(record) == 1) columns.n = "*";
  return columns;
}

}  // namespace kanalkit

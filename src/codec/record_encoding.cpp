#include "codec/record_encoding.h"

#include <algorithm>
#include <string>

namespace kanalkit {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsWithNoCase(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

bool InRange(std::int32_t x, std::int32_t lower, std::int32_t upper) {
  return lower <= x && x <= upper;
}

constexpr std::int64_t NoInt32Value = std::int64_t{1} << 31;

}  // namespace

int ModeCode(std::string_view text) {
  for (std::size_t code = 0; code < ModeNames.size(); ++code) {
    if (ModeNames[code] == text) return static_cast<int>(code);
  }
  return FmModeCode;
}

int BandCode(std::int32_t x) {
  int code = 4;
  for (std::size_t i = 0; i < BandCodes.size(); ++i) {
    if (InRange(x, BandCodes[i].lower, BandCodes[i].upper)) code = static_cast<int>(i);
  }
  return code;
}

// Works on the digits themselves rather than through a double, so that no rounding can carry a
// value such as 2147483647.9999999999 over the limit, and a 10 MB field costs one pass.
std::optional<std::int32_t> ReadFieldNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // The usual floating-point reading would give infinity or "not a number" here; neither has
  // a 32-bit value, so the row is refused rather than read as 0.
  if (StartsWithNoCase(text.substr(i), "inf") || StartsWithNoCase(text.substr(i), "nan")) {
    return std::nullopt;
  }

  const std::size_t intStart = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  const std::size_t intLength = i - intStart;
  std::size_t fracStart = i;
  std::size_t fracLength = 0;
  if (i < text.size() && text[i] == '.') {
    fracStart = i + 1;
    std::size_t j = fracStart;
    while (j < text.size() && IsDigit(text[j])) ++j;
    fracLength = j - fracStart;
    if (intLength + fracLength > 0) i = j;
  }
  if (intLength + fracLength == 0) return 0;

  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    bool negative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative = text[j++] == '-';
    if (j < text.size() && IsDigit(text[j])) {
      // Capped far beyond any digit count a field can have, so it cannot overflow.
      constexpr std::int64_t Cap = std::int64_t{1} << 40;
      for (; j < text.size() && IsDigit(text[j]); ++j) {
        exponent = std::min(Cap, exponent * 10 + (text[j] - '0'));
      }
      if (negative) exponent = -exponent;
    }
  }

  // The digits as one sequence, integer part then fraction; the first integerDigits of them
  // (zeros beyond the end) form the truncated value.
  const std::int64_t totalLength = static_cast<std::int64_t>(intLength + fracLength);
  auto digitAt = [&](std::int64_t index) -> int {
    if (index >= totalLength) return 0;
    const std::size_t k = static_cast<std::size_t>(index);
    return k < intLength ? text[intStart + k] - '0' : text[fracStart + k - intLength] - '0';
  };
  const std::int64_t integerDigits = static_cast<std::int64_t>(intLength) + exponent;
  std::int64_t first = 0;
  while (first < totalLength && first < integerDigits && digitAt(first) == 0) ++first;
  if (first >= integerDigits || first >= totalLength) return 0;
  if (integerDigits - first > 10) return std::nullopt;
  std::int64_t value = 0;
  for (std::int64_t k = first; k < integerDigits; ++k) value = value * 10 + digitAt(k);
  if (value >= NoInt32Value) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

ChannelRecord EncodeChannelRecord(const RowFields& row) {
  namespace rf = record_field;
  const std::string& sField = row.field[1];
  const std::string& modField = row.field[3];
  const std::string& frequencyField = row.field[4];
  const std::string& duplexField = row.field[5];
  const std::string& secondModField = row.field[6];
  const std::string& nameField = row.field[7];
  const std::string& nField = row.field[8];

  ChannelRecord image = RecordTemplate;
  std::uint8_t b0 = 0, b1 = 0, b2 = 0, b5 = 0;
  bool shiftRequested = false;
  bool splitPartner = false;
  std::string duplexText = duplexField;

  const std::optional<std::int32_t> frequency = ReadFieldNumber(frequencyField);
  // A second value with no 32-bit value counts as 0: no split, and no offset beyond what the
  // band's default gives; the upload refuses such a row before it gets here anyway.
  std::int32_t v = ReadFieldNumber(duplexField).value_or(0);

  if (frequencyField.empty() || modField.empty() || !frequency ||
      !InRange(*frequency, FrequencyLimits.lower, FrequencyLimits.upper)) {
    return RecordTemplate;
  }
  const std::int32_t f = *frequency;

  const int band = BandCode(f);
  b0 = static_cast<std::uint8_t>(0x40 + ModeCode(modField));
  b1 = rf::BandCode.Into(b1, static_cast<unsigned>(band));

  for (const RepeaterSubBand& subBand : RepeaterSubBands) {
    if (InRange(f, subBand.lower, subBand.upper)) {
      shiftRequested = true;
      if (duplexText.empty()) duplexText = "      -R";
      b0 = rf::SubBandBits.Into(b0, subBand.subBandBits);
    }
  }

  const bool down = duplexText.find("-R") != std::string::npos;
  const bool up = duplexText.find("+R") != std::string::npos;
  if (down || up) {
    shiftRequested = true;
    if (down) b1 = rf::DuplexCode.Into(b1, duplex_code::ShiftDown);
    if (up) b1 = rf::DuplexCode.Into(b1, duplex_code::ShiftUp);  // "+R" wins
  }

  if ((v == 0 && secondModField.empty()) || shiftRequested) {
    const DefaultShift& shift = DefaultShifts[static_cast<std::size_t>(band)];
    if (shift.setsOffset) v = shift.offset;
    if (shift.setsShiftFlag) b1 = rf::ShiftFlag.Into(b1, 1);
  } else if (band == 0) {
    b1 = rf::ShiftFlag.Into(b1, 1);
  }

  if (modField == "FMN") b1 = rf::NarrowFlag.Into(b1, 1);

  if (InRange(v, FrequencyLimits.lower, FrequencyLimits.upper) && !secondModField.empty()) {
    splitPartner = true;
    b5 = rf::SplitModeCode.Into(b5, static_cast<unsigned>(ModeCode(secondModField)));
    b5 = rf::SplitBandCode.Into(b5, static_cast<unsigned>(BandCode(v)));
  }
  if (splitPartner && !shiftRequested) b1 = rf::DuplexCode.Into(b1, duplex_code::Split);

  StoreBig32(image, rf::Frequency, static_cast<std::uint32_t>(f));
  if (!duplexText.empty()) StoreBig32(image, rf::SecondValue, static_cast<std::uint32_t>(v));

  if (!nameField.empty()) {
    for (int i = 0; i < rf::NameLength; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      image[rf::Name + i] = k < nameField.size() ? static_cast<std::uint8_t>(nameField[k]) : ' ';
    }
    b0 = rf::NMark.Into(b0, nField == "*" ? 1 : 0);
    b0 = rf::NameFlag.Into(b0, 0);
  }

  if (sField == "*") b2 = rf::SMark.Into(b2, 1);

  image[0] = b0;
  image[1] = b1;
  image[2] = b2;
  image[rf::Byte3] = 0x13;
  image[5] = b5;
  return image;
}

}  // namespace kanalkit

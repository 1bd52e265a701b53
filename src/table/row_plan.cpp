#include "table/row_plan.h"

#include <algorithm>
#include <charconv>

#include "text/cp1252.h"
#include "table/table_reader.h"
#include "table/text_rules.h"

namespace kanalkit {

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

bool StartsWithNoCase(std::string_view text, std::string_view word) {
  return text.size() >= word.size() && EqualsNoCase(text.substr(0, word.size()), word);
}

constexpr std::int64_t NoInt32Value = std::int64_t{1} << 31;

constexpr const char* FewFields = "weniger als neun Felder";
// Eight separators' worth of commas: a spreadsheet saved the table with the wrong separator.
constexpr std::size_t CommasOfARow = 8;
constexpr const char* BadChannel = "Kanalnummer ist keine ganze Zahl von 1 bis 210";
constexpr const char* BadFrequency = "Frequenz außerhalb 10000 bis 47000000";
constexpr const char* BadDuplex = "Duplex-Zahl zu groß";
constexpr const char* UnknownMode = "Mod unbekannt: ";
constexpr const char* LineTooLong = "Zeile zu lang";
constexpr const char* KeepChannelOne = "Kanal 1 kann nicht gelöscht werden";

// The first channel is never cleared: these radios are known to need one memory in use.
constexpr int ProtectedChannel = 1;

}  // namespace

std::optional<int> ChannelNumberOf(std::string_view field) {
  field = TrimBlanks(field);
  int n = 0;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), n);
  if (field.empty() || field[0] == '-' || ec != std::errc() || end != field.data() + field.size() ||
      n < 1 || n > ChannelCount) {
    return std::nullopt;
  }
  return n;
}

std::optional<ModeChoice> ModeOf(std::string_view text) {
  for (std::size_t code = 0; code < ModeNames.size(); ++code) {
    if (EqualsNoCase(text, ModeNames[code])) return ModeChoice{static_cast<int>(code), false};
  }
  if (EqualsNoCase(text, "FMN")) return ModeChoice{FmModeCode, true};
  if (EqualsNoCase(text, "WFM")) return ModeChoice{FmModeCode, false};
  return std::nullopt;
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

RowPlan PlanRow(std::string_view line, char& fieldSeparator, bool lineTooLong) {
  RowPlan plan;
  // The reason's own words, then the field's text as the line held it.
  auto refuse = [&](std::string_view words, std::string_view field = {}) {
    plan.action = RowAction::Refuse;
    plan.reason = std::string(words) + std::string(field);
    return plan;
  };
  if (lineTooLong) return refuse(LineTooLong);
  plan.fields = SplitTableLine(line, fieldSeparator);
  // A blank line holds no row at all; it is neither sent nor worth a complaint.
  if (TrimBlanks(line).empty()) return plan;

  const RowFields& row = plan.fields;
  if (row.separators < 8) {
    const auto commas = static_cast<std::size_t>(std::count(line.begin(), line.end(), ','));
    return refuse(commas >= CommasOfARow ? CommaSeparatedRow : std::string_view(FewFields));
  }
  const std::optional<int> channel = ChannelNumberOf(row[Column::Number]);
  if (!channel) return refuse(BadChannel);
  plan.channel = *channel;
  if (row.incomplete) {
    if (*channel == ProtectedChannel) return refuse(KeepChannelOne);
    plan.action = RowAction::Clear;
    return plan;
  }

  const std::optional<ModeChoice> mode = ModeOf(row[Column::Mode]);
  if (!mode) return refuse(UnknownMode, row[Column::Mode]);
  std::optional<ModeChoice> splitMode;
  if (!row[Column::SplitMode].empty()) {
    splitMode = ModeOf(row[Column::SplitMode]);
    if (!splitMode) return refuse(UnknownMode, row[Column::SplitMode]);
  }
  const std::optional<std::int32_t> frequency = ReadFieldNumber(row[Column::Frequency]);
  if (!frequency || !FrequencyLimits.Contains(*frequency)) return refuse(BadFrequency);
  const std::optional<std::int32_t> second = ReadFieldNumber(row[Column::Duplex]);
  if (!second) return refuse(BadDuplex);

  ChannelRequest request;
  request.frequency = *frequency;
  request.modeCode = mode->code;
  request.narrow = mode->narrow;
  request.duplexEmpty = row[Column::Duplex].empty();
  request.shiftDown = row[Column::Duplex].find("-R") != std::string::npos;
  request.shiftUp = row[Column::Duplex].find("+R") != std::string::npos;
  request.secondValue = *second;
  if (splitMode) request.splitModeCode = splitMode->code;
  if (!row[Column::Name].empty()) request.name = RadioNameOf(row[Column::Name]);
  request.nameMark = row[Column::NameMark] == "*";
  request.skipMark = row[Column::SkipMark] == "*";

  plan.action = RowAction::Write;
  plan.image = EncodeChannelRecord(request);
  BlankUnsendableNameBytes(plan.image);
  return plan;
}

}  // namespace kanalkit

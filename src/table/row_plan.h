// What the upload does with one line of a table: skip it, refuse it with a reason, clear the
// channel, or write the channel with a given image. The one place these decisions are made;
// the upload and the table check both follow it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codec/record_encoding.h"
#include "table/row_fields.h"

namespace kanalkit {

enum class RowAction { Skip, Refuse, Clear, Write };

struct RowPlan {
  RowAction action = RowAction::Skip;
  int channel = 0;        // Clear and Write: 1 to 210
  std::string reason;     // Refuse: German, as the window shows it
  RowFields fields;       // the split line
  ChannelRecord image{};  // Write: the record as it goes out, name bytes blanked
};

// The reason of a row refused for too few fields that holds a row's worth of commas instead.
inline constexpr std::string_view CommaSeparatedRow = "weniger als neun Felder (Kommas statt ;?)";

// Splits and judges one line after the table's first. lineTooLong: the reader cut the line.
RowPlan PlanRow(std::string_view line, char& fieldSeparator, bool lineTooLong = false);

// The channel number of field 3 when it is a whole number from 1 to 210.
std::optional<int> ChannelNumberOf(std::string_view field);

// A mode text in any case: "usb" is USB; "FMN" and "WFM" are FM. Empty when unknown.
struct ModeChoice {
  int code;
  bool narrow;
};
std::optional<ModeChoice> ModeOf(std::string_view text);

// Reads the number at the start of a field: leading blanks skipped, the usual decimal
// floating-point notation, reading stops at the first character that cannot continue it, no
// number gives 0; then the absolute value, truncated toward zero. Independent of the locale.
// std::nullopt when the magnitude is 2^31 or more (also "inf" and "nan"): no 32-bit value.
std::optional<std::int32_t> ReadFieldNumber(std::string_view text);

}  // namespace kanalkit

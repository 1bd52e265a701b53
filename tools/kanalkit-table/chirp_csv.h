// CHIRP's generic CSV at the level of text: splitting a line into fields, quoting a field for
// writing, and frequencies in MHz as exact decimal text. No channel rules here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kanalkit {

// The header CHIRP writes today; older files lack some of these columns.
inline constexpr std::string_view ChirpHeader =
    "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,"
    "RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE";

// A CSV field's text without the blanks and tabs at its edges.
std::string_view TrimSpace(std::string_view text);

// Standard CSV: fields separated by ",", a quoted field may hold "," and "" for one quote.
// std::nullopt when a quote is left open or text follows a closing quote.
std::optional<std::vector<std::string>> SplitCsvLine(std::string_view line);

// True when the text ends inside a quoted field: the record goes on after a line end, as
// RFC 4180 allows (a Comment that holds a newline).
bool CsvRecordOpen(std::string_view text);

// The field as CSV text, quoted when it holds a comma, a quote, a line end or edge blanks.
std::string CsvField(std::string_view text);

// "145.290000" → 14529000 units of 10 Hz, on the digits: no binary floating point, so no
// rounding can make 145.29 anything but 14529000. Blanks around the number are allowed.
struct MhzReading {
  std::optional<std::int64_t> units;  // empty on failure
  std::string problem;                // on failure: why, in German
};
MhzReading MhzToUnits(std::string_view text);

// 14529000 → "145.290000", CHIRP's six decimals.
std::string UnitsToMhz6(std::int64_t units);
// 14529000 → "145.290 MHz", 14529500 → "145.2950 MHz": at least three decimals, for people.
std::string UnitsToMhzText(std::int64_t units);
// 14560000, 14580000 → "145.600 bis 145.800 MHz": a range for people, the unit once.
std::string RangeText(std::int64_t lower, std::int64_t upper);
// An offset for people: 60000 → "600 kHz", 760000 → "7.6 MHz", 0 → "0 kHz".
std::string OffsetText(std::int64_t units);

}  // namespace kanalkit

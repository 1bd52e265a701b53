/*
 * Splits and quotes CSV text and converts between MHz text and integer counts of 10 Hz, using
 * integer arithmetic throughout. The functions share no state. CsvRecordOpen follows the same
 * quote rules as SplitCsvLine, so a reader can join lines until it returns false and then split
 * the joined text. The text functions at the end take counts that are not negative, because the
 * sign would otherwise land among the padded digits.
 */
#include "chirp_csv.h"

#include <algorithm>

#include "table/text_rules.h"

namespace kanalkit {

namespace {

// Decimal digits of value, at least width of them, zero-padded on the left.
std::string Digits(std::int64_t value, std::size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

constexpr std::int64_t UnitsPerMhz = 100000;  // 10 Hz units
// Beyond any frequency a file can sensibly hold; keeps the arithmetic far from overflow.
constexpr std::int64_t TooLarge = std::int64_t{1} << 40;

}  // namespace

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// An empty line gives one empty field, and "a," gives two, the second empty.
std::optional<std::vector<std::string>> SplitCsvLine(std::string_view line) {
  std::vector<std::string> fields;
  std::string field;
  std::size_t i = 0;
  for (;;) {
    field.clear();
    // A quote opens a quoted field only as the field's first character; in a"b it is ordinary
    // text.
    if (i < line.size() && line[i] == '"') {
      ++i;
      for (;;) {
        if (i >= line.size()) return std::nullopt;  // the quote was never closed
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field.push_back('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field.push_back(line[i++]);
      }
      if (i < line.size() && line[i] != ',') return std::nullopt;
    } else {
      while (i < line.size() && line[i] != ',') field.push_back(line[i++]);
    }
    fields.push_back(field);
    // The end is tested before the comma is stepped over, so a trailing comma leads to one more
    // pass that adds the empty last field.
    if (i >= line.size()) return fields;
    ++i;  // the comma
  }
}

bool CsvRecordOpen(std::string_view text) {
  bool quoted = false;
  bool fieldStart = true;
  bool justClosed = false;  // a quote right after a closing one is a doubled quote
  for (char c : text) {
    if (quoted) {
      if (c == '"') {
        quoted = false;
        justClosed = true;
      }
      continue;
    }
    // For "a""b the second quote closes the field and the third reopens it through justClosed, so
    // the record is still open at the end. A quote inside an unquoted field opens nothing, so it
    // cannot pull in the lines that follow.
    quoted = c == '"' && (fieldStart || justClosed);
    justClosed = false;
    fieldStart = c == ',';
  }
  return quoted;
}

std::string CsvField(std::string_view text) {
  const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

MhzReading MhzToUnits(std::string_view text) {
  text = TrimSpace(text);
  auto fail = [&](const char* why) {
    return MhzReading{std::nullopt, "\"" + std::string(text) + "\" " + why};
  };
  std::size_t i = 0;
  std::int64_t whole = 0;
  std::size_t wholeDigits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++wholeDigits) {
    // Capping at each digit keeps the product within 64 bits however long the number is, while the
    // scan goes on to find any text after it.
    whole = std::min(TooLarge, whole * 10 + (text[i] - '0'));
  }
  std::int64_t fraction = 0;  // the first five decimals, in 10 Hz units
  std::size_t fractionDigits = 0;
  bool finer = false;  // a non-zero digit below 10 Hz
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && IsDigit(text[i]); ++i, ++fractionDigits) {
      // Decimals after the fifth must be zero: "145.290000" passes, "145.290001" is refused as
      // finer than 10 Hz.
      if (fractionDigits < 5) {
        fraction = fraction * 10 + (text[i] - '0');
      } else if (text[i] != '0') {
        finer = true;
      }
    }
  }
  // At least one digit is needed on either side of the point, so "145." and ".5" pass but "." and
  // "-1" do not.
  if (wholeDigits + fractionDigits == 0 || i != text.size()) return fail("ist keine Zahl in MHz");
  if (finer) return fail("MHz ist kein Vielfaches von 10 Hz");
  // Scales a short fraction to five places: "145.29" has read 29 from two digits, which becomes
  // 29000 and gives 14529000.
  for (std::size_t k = fractionDigits; k < 5; ++k) fraction *= 10;
  return MhzReading{std::min(TooLarge, whole * UnitsPerMhz + fraction), {}};
}

std::string UnitsToMhz6(std::int64_t units) {
  return std::to_string(units / UnitsPerMhz) + "." + Digits(units % UnitsPerMhz, 5) + "0";
}

std::string UnitsToMhzText(std::int64_t units) {
  // The padding keeps zeros after the point: 14500500 leaves 500, which becomes "00500" and then
  // "005".
  std::string decimals = Digits(units % UnitsPerMhz, 5);
  while (decimals.size() > 3 && decimals.back() == '0') decimals.pop_back();
  return std::to_string(units / UnitsPerMhz) + "." + decimals + " MHz";
}

std::string RangeText(std::int64_t lower, std::int64_t upper) {
  const std::string low = UnitsToMhzText(lower);
  // Drops the four characters of " MHz" from the lower bound.
  return low.substr(0, low.size() - 4) + " bis " + UnitsToMhzText(upper);
}

std::string OffsetText(std::int64_t units) {
  // Whole kHz or MHz print without decimals; anything finer keeps the digits it needs.
  auto scaled = [](std::int64_t value, std::int64_t per, std::size_t places) {
    // places must be the number of zeros in per, or the decimals shift: 1250 in kHz is 12 and
    // "50", printed as "12.5 kHz".
    std::string decimals = Digits(value % per, places);
    while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
    return std::to_string(value / per) + (decimals.empty() ? "" : "." + decimals);
  };
  if (units >= UnitsPerMhz) return scaled(units, UnitsPerMhz, 5) + " MHz";
  return scaled(units, 100, 2) + " kHz";
}

}  // namespace kanalkit
